// The page printed: the dialogue as text, whole, black on white, under the status, which
// names the program and how it ended; no controls and no terminal's box. Chromium and
// Firefox print it to a PDF (their automation's print), whose text pdftotext reads back and
// whose first page pdftoppm draws; WebKit's automation prints nothing, which the line says.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { readPng } from "./png.mjs";

// Without white space, as the printed page wraps a long line where it must; its ligatures
// ("ﬁ") as letters.
const bare = (text) => text.normalize("NFKC").replace(/\s+/g, "");

const CONTROLS = ["End input", "Stop", "Run again", "Copy all", "Type here, then Enter"];

// `shown`: the screen's lines at the end; `status`: the status line's words.
export async function checkPrinted(page, path, shown, status) {
  await page.pdf(path);
  const text = bare(execFileSync("pdftotext", ["-layout", "-enc", "UTF-8", path, "-"]).toString());
  let at = text.indexOf(bare(status));
  assert.ok(at >= 0, `the printed page (${path}) does not say ${JSON.stringify(status)}`);
  for (const line of shown.lines.map(bare).filter((line) => line !== "")) {
    const found = text.indexOf(line, at);
    assert.ok(found >= 0, `the printed page (${path}) lacks ${JSON.stringify(line)} in its place, after the status`);
    at = found + line.length;
  }
  // Once: the terminal's box, printed too, would have them again.
  const first = bare(shown.lines.find((line) => line.trim() !== ""));
  assert.equal(text.split(first).length - 1, 1, `the printed page (${path}) has ${JSON.stringify(first)} more than once`);
  assert.deepEqual(CONTROLS.filter((control) => text.includes(control)), [], `controls on the printed page (${path})`);
  const png = `${path.replace(/\.pdf$/, "")}-1`;
  execFileSync("pdftoppm", ["-png", "-r", "50", "-f", "1", "-l", "1", "-singlefile", path, png]);
  const sheet = readPng(readFileSync(`${png}.png`));
  let light = 0;
  let dark = 0;
  for (let y = 0; y < sheet.height; ++y) {
    for (let x = 0; x < sheet.width; ++x) {
      const level = Math.max(...sheet.pixel(x, y));
      if (level >= 240) ++light;
      else if (level <= 60) ++dark;
    }
  }
  const all = sheet.width * sheet.height;
  assert.ok(light / all > 0.85 && dark > 0, `the printed page (${png}.png) is not black on white: ` +
            `${((100 * light) / all).toFixed(1)} % white, ${dark} pixels black`);
}
