// Copying, as on any page: text selected with the mouse and Ctrl-C is copied, each line that
// the terminal wrapped whole, and the program runs on; Copy all copies the whole dialogue as
// text, by mouse, finger or keyboard, and says so. What is copied is what the page puts into
// the copy event, seen by a spy on DataTransfer.setData that the line's start puts in place.
import assert from "node:assert/strict";
import { agree, screen } from "./screens.mjs";
import { focus } from "./view.mjs";

// The spy; run in the page.
export function spyOnCopies() {
  const copied = (window.copiedTexts = []);
  const setData = DataTransfer.prototype.setData;
  DataTransfer.prototype.setData = function (type, text) {
    if (type === "text/plain") copied.push(text);
    return setData.call(this, type, text);
  };
}

const lastCopied = (page) => page.evaluate(() => window.copiedTexts.at(-1) ?? null);
const copiedCount = (page) => page.evaluate(() => window.copiedTexts.length);

// The rows in the window, their text and place; run in the page.
function rowsShown() {
  return [...document.querySelectorAll("#terminal .xterm-rows > div")].map((row) => ({
    text: row.textContent.replace(/\u00a0/g, " "), box: row.getBoundingClientRect().toJSON() }));
}

// The lines of the screen from the last one that begins with `from` to the next that begins
// with `to`, selected with the mouse from the first one's first character to the end of
// the other's last row, then Ctrl-C: what is copied is those lines, each whole, and the
// program, which waits, reads nothing, writes nothing, and waits still.
export async function selectAndCopy(page, { from, to }) {
  const where = `copying ${JSON.stringify(from)} to ${JSON.stringify(to)}`;
  const before = await page.evaluate(() => ({ state: window.suite.state, count: window.suite.digest().count,
                                              columns: window.suite.columns() }));
  assert.equal(before.state, "waiting", `the program before ${where}`);
  const shownBefore = await page.evaluate(screen);
  const first = shownBefore.lines.findLastIndex((line) => line.startsWith(from));
  const last = shownBefore.lines.findIndex((line, at) => at >= first && line.startsWith(to));
  assert.ok(first >= 0 && last >= 0, `the screen has no lines for ${where}`);
  const lines = shownBefore.lines.slice(first, last + 1);
  // The rows that the lines take: a line as long as the terminal is wide takes one.
  const rows = await page.evaluate(rowsShown);
  const start = rows.findLastIndex((row) => row.text.startsWith(from));
  const taken = lines.reduce((sum, line) => sum + Math.max(1, Math.ceil(line.length / before.columns)), 0);
  const end = rows[start + taken - 1];
  assert.ok(start >= 0 && end, `the lines for ${where} are not all in the window`);
  const copies = await copiedCount(page);
  const box = rows[start].box;
  await page.drag([box.left + 1, box.top + box.height / 2], [end.box.right - 1, end.box.top + end.box.height / 2]);
  // Drawn down to the last row (a WebDriver may give the mouse's last moves after it returns).
  await page.waitFor((bottom) => [...document.querySelectorAll("#terminal .xterm-selection > div")]
    .some((part) => part.getBoundingClientRect().bottom >= bottom - 1), end.box.bottom, 5000, `no selection is drawn, ${where}`);
  await page.type("\x03");
  await page.waitFor((count) => window.copiedTexts.length > count, copies, 5000, `nothing is copied, ${where}`);
  assert.equal(await lastCopied(page), lines.join("\n"), `what is copied, ${where}`);
  await page.evaluate(() => window.suite.rendered());
  const after = await page.evaluate(() => ({ state: window.suite.state, count: window.suite.digest().count }));
  assert.deepEqual(after, { state: "waiting", count: before.count }, `the program after ${where}`);
  assert.deepEqual(await page.evaluate(screen), shownBefore, `the screen after ${where}`);
}

// Copy all, pressed as the line types (`how`): the dialogue as text, which is the screen's
// lines (`shown`, the last of them where some have left it), is copied, and the page says so.
export async function checkCopyAll(page, how, shown) {
  const copies = await copiedCount(page);
  const before = await page.evaluate(focus);
  if (how === "touch") await page.tap("#copy");
  else if (how === "tab") {
    for (let tabs = 0; !(await page.evaluate(() => document.activeElement?.id === "copy")); ++tabs) {
      assert.ok(tabs < 14, "Tab does not reach Copy all");
      await page.type("\t");
    }
    await page.type("\n");
  } else await page.click("#copy");
  await page.waitFor((count) => window.copiedTexts.length > count, copies, 5000, "Copy all copies nothing");
  const text = await lastCopied(page);
  assert.ok(text.endsWith("\n"), "what Copy all copies does not end its last line");
  const lines = text.slice(0, -1).split("\n");
  const cut = /^\(\d+ earlier lines left out\)$/.test(lines[0]);
  assert.ok(agree({ lines: cut ? lines.slice(1) : lines, cut }, shown),
            `what Copy all copies differs from the screen:\n${lines.slice(0, 6).join("\n")}\n…`);
  assert.equal(await page.evaluate(() => document.getElementById("copied").textContent), "The dialogue is copied.",
               "what the page says after Copy all");
  if (how !== "tab") assert.equal(await page.evaluate(focus), before, "the keys go elsewhere after Copy all");
}
