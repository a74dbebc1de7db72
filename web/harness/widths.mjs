// A phone's width, 360 to 412 px: gradepoint's grading scale, its heading and every row, each
// on a row of its own, not broken mid-word, in the page's first frame (the plain view, app.js
// held back by the server) and in the terminal that takes over.
import assert from "node:assert/strict";
import { takenOver } from "./first-frame.mjs";
import { serve } from "./serve.mjs";
import { eventually } from "./waits.mjs";

// WebKitGTK draws the font's advances on whole pixels: 7 px at 11 px, 47 columns at 360.
export const PHONE_WIDTHS = [[360, ["chromium", "firefox"]], [375], [390], [412]];

const FIRST = "Grade        Grade point";
const LAST = "  I               ----";

// The scale's lines that are broken over more than one row; run in the page.
function brokenLines([first, last]) {
  const plain = document.getElementById("plain");
  const lines = window.suite?.screen?.() ?? plain.textContent;
  const scale = lines.split("\n").map((line) => line.trimEnd());
  const from = scale.findIndex((line) => line.startsWith(first));
  const to = scale.findIndex((line, at) => at > from && line.startsWith(last));
  if (from < 0 || to < 0) return ["the scale is not on the screen"];
  const wanted = scale.slice(from, to + 1).filter((line) => line !== "");
  if (plain) {
    // Each line of the plain view's text laid out on one line box.
    const text = plain.firstChild;
    return wanted.filter((line) => {
      const range = document.createRange();
      const at = text.data.indexOf(`\n${line}`) + 1;
      range.setStart(text, at);
      range.setEnd(text, at + line.length);
      // (WebKit adds an empty rect at the end of the line before.)
      return new Set([...range.getClientRects()].filter((rect) => rect.width > 0).map((rect) => Math.round(rect.top))).size !== 1;
    });
  }
  const rows = [...document.querySelectorAll("#terminal .xterm-rows > div")].map((row) => row.textContent.replace(/\u00a0/g, " ").trimEnd());
  return wanted.filter((line) => !rows.includes(line));
}

export async function checkScaleWhole(browser, site, width) {
  const faults = { "/app.js": "held" };
  const server = await serve(site, { faults });
  const page = await browser.open(server.address, { width, height: 844, touch: true });
  try {
    await eventually(() => page.evaluate(() => document.getElementById("keys") !== null), "the page does not come");
    await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
    assert.deepEqual(await page.evaluate(brokenLines, [FIRST, LAST]), [], `the scale's lines broken at ${width} px, before app.js`);
    delete faults["/app.js"];
    await eventually(() => page.evaluate(takenOver), `the terminal does not take over at ${width} px`);
    await page.evaluate(() => window.suite.rendered());
    assert.deepEqual(await page.evaluate(brokenLines, [FIRST, LAST]), [], `the scale's lines broken at ${width} px, in the terminal`);
  } finally {
    await page.close();
    await server.stop();
  }
}
