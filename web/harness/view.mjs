// Focus and view: at every prompt the line being typed, the status and the controls are in
// the window and the terminal fits its box; the controls are the running program's; the
// keys go where the user expects, by keyboard alone too; the cursor blinks unless reduced
// motion is asked for; the focus ring and the chosen program, as a screenshot shows them.
// The functions that take no page run in the page.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { readPng } from "./png.mjs";
import { PROGRAMS } from "./table.mjs";

// Whether the program waits for an answer, the screen ends with `prompt`, and the
// terminal's rows in the window, down to the one with the cursor, show it; run in the page.
export function shows(prompt) {
  const bare = (text) => text.replace(/[\s\u00a0]+/g, "");
  const rows = [...document.querySelectorAll("#terminal .xterm-rows > div")];
  const plain = document.getElementById("plain");
  const seen = (element) => getComputedStyle(element).visibility === "visible" && element.getClientRects().length > 0;
  const shown = rows.length > 0 ? rows.slice(0, rows.indexOf(window.suite.cursorRow()) + 1).map((row) => row.textContent)
    : seen(plain) ? [plain.textContent] : []; // before the terminal
  return window.suite.state === "waiting" && window.suite.screen().trimEnd().endsWith(prompt) &&
    bare(shown.join("")).endsWith(bare(prompt));
}

// What is out of the window of all that must be in it; run in the page.
function outOfView(touch) {
  const inside = (element, within = { top: 0, left: 0, bottom: innerHeight, right: innerWidth }) => {
    if (!element) return false;
    const box = element.getBoundingClientRect();
    return box.height > 0 && box.top >= within.top && box.left >= within.left && box.bottom <= within.bottom + 0.5 &&
      box.right <= within.right + 0.5;
  };
  const wanted = { "the line being typed": window.suite.cursorRow(), "the status": document.getElementById("state"),
    "End input": document.getElementById("end"), "Stop": document.getElementById("stop") };
  if (touch) wanted["the typing field"] = document.getElementById("line");
  const out = Object.keys(wanted).filter((name) => !inside(wanted[name]));
  // The line being typed is in the terminal's box too, not cut off by its edge.
  if (!inside(wanted["the line being typed"], document.getElementById("terminal").getBoundingClientRect()))
    out.push("the line being typed, in the terminal's box");
  const high = document.body.getBoundingClientRect().height;
  if (Math.abs(high - innerHeight) > 1) out.push(`(the page is ${high} px high in a window of ${innerHeight})`);
  if (document.documentElement.scrollHeight > innerHeight + 1) out.push("(the page scrolls)");
  if (document.documentElement.scrollWidth > innerWidth + 1) out.push("(the page scrolls sideways)");
  if (!window.suite.fitted()) out.push("(the terminal does not fit its box)");
  // Each program button is in the window, or in a row that scrolls it there.
  for (const button of document.querySelectorAll("nav button")) {
    const row = button.parentElement;
    const scrolls = ["auto", "scroll"].includes(getComputedStyle(row).overflowX);
    const left = row.scrollLeft;
    button.scrollIntoView({ block: "nearest", inline: "nearest" });
    if (!inside(button) || (!scrolls && row.scrollLeft !== left)) out.push(`the ${button.textContent} button`);
    row.scrollLeft = left;
  }
  return out;
}

// The program the buttons say runs, and what the controls offer; run in the page.
export function controls() {
  const $ = (id) => document.getElementById(id);
  return { program: document.querySelector('nav button[aria-pressed="true"]')?.dataset.program,
           state: window.suite.state, runAgain: !$("again").hidden, endInput: !$("end").disabled,
           stop: !$("stop").disabled };
}

// Where the keys go; run in the page.
export function focus() {
  const element = document.activeElement;
  if (element?.closest?.("#terminal")) return "the terminal";
  if (element?.dataset?.program) return element.dataset.program;
  return element?.id ? `#${element.id}` : element?.tagName ?? "nothing";
}

// Whether the terminal's cursor blinks, where the terminal is in, has the keys in its own
// field, and draws its cursor as one with the keys, a block (it blinks only then: WebKit's
// frame at times has the keys in the terminal and draws it as without them); else null. (The
// plain view's field, which keeps the keys it had as the terminal takes over, has a steady
// cursor, as before.) Run in the page.
export function cursorBlinks() {
  if (document.activeElement?.id === "keys") return null;
  const cursor = document.querySelector("#terminal .xterm-rows .xterm-cursor");
  if (!cursor?.classList.contains("xterm-cursor-block")) return null;
  return cursor.classList.contains("xterm-cursor-blink");
}

// The size of the terminal's font; run in the page.
export const fontSize = () => getComputedStyle(document.querySelector("#terminal .xterm-rows, #plain")).fontSize;

export async function expectFocus(page, place, after) {
  assert.equal(await page.evaluate(focus), place, `the keys do not go to ${place} after ${after}`);
}

// The window made `token.resize`: the page fits it, and the terminal's font is that of a
// load at that width.
export async function resized(page, how, token, fontsAtLoad) {
  await page.resize(token.resize);
  await checkInView(page, how, `after ${token.raw}`);
  const atLoad = fontsAtLoad.get(token.resize.width);
  if (atLoad) assert.equal(await page.evaluate(fontSize), atLoad, `the font after ${token.raw}, against a load at that width`);
}

// A pinch zoom: the page fits the window still, and the terminal's box has not moved.
export async function zoomed(page, how, token) {
  const box = await page.evaluate(() => document.getElementById("terminal").getBoundingClientRect().toJSON());
  await page.zoom(token.zoom);
  await checkInView(page, how, `after ${token.raw}`);
  assert.deepEqual(await page.evaluate(() => document.getElementById("terminal").getBoundingClientRect().toJSON()), box,
                   "the terminal's box after a pinch zoom");
}

export async function checkInView(page, how, where) {
  // The page takes a new size of the window at its next frame.
  await page.waitFor(() => window.suite.fitted() && Math.abs(document.body.getBoundingClientRect().height - innerHeight) <= 1,
                     null, 5000, `the page and its terminal do not fit the window ${where}`);
  // The plain view scrolls to what was written in the frame after it (plain.js): two frames on,
  // on any machine, it has.
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
  assert.deepEqual(await page.evaluate(outOfView, how === "touch"), [], `out of the window ${where}`);
}

// The terminal's focus ring and the chosen program's look, in a screenshot at `path`, the
// terminal having the keys: the ring in the accent's colour on each side of its box; the
// chosen program's button edged in that colour, the others in the window not.
const ACCENT = [0x7c, 0xc4, 0xff];
export async function checkLooks(page, path) {
  const { box, buttons } = await page.evaluate(() => ({
    box: document.getElementById("terminal").getBoundingClientRect().toJSON(),
    buttons: [...document.querySelectorAll("nav button")].map((button) => ({
      name: button.dataset.program, chosen: button.getAttribute("aria-pressed") === "true",
      box: button.getBoundingClientRect().toJSON(), inView: button.getBoundingClientRect().right <= innerWidth })),
  }));
  await page.screenshot(path);
  const shot = readPng(readFileSync(path));
  const accent = (x, y) => shot.pixel(x, y).every((value, i) => Math.abs(value - ACCENT[i]) <= 40);
  const [x, y] = [Math.round((box.left + box.right) / 2), Math.round((box.top + box.bottom) / 2)];
  const ring = { top: [x, Math.round(box.top - 3.5)], bottom: [x, Math.round(box.bottom + 3.5)],
                 left: [Math.round(box.left - 3.5), y], right: [Math.round(box.right + 3.5), y] };
  assert.deepEqual(Object.keys(ring).filter((side) => !accent(...ring[side])), [],
                   `the sides of the terminal's box without its focus ring (${path})`);
  for (const { name, chosen, box: edge, inView } of buttons.filter((button) => button.inView)) {
    const middle = Math.round((edge.top + edge.bottom) / 2);
    const edged = [Math.floor(edge.left), Math.floor(edge.left) + 1].some((column) => accent(column, middle));
    assert.equal(edged, chosen, `whether the ${name} button is edged in the accent's colour (${path})`);
  }
}

// From the top of the page, Tab reaches the program buttons, the terminal and the buttons
// under it, in that order, and Shift+Tab goes back.
export async function tabFromTheTop(page) {
  await page.evaluate(() => document.activeElement?.blur());
  await page.click("h1"); // where Tab starts from
  const order = [];
  for (let tabs = 0; tabs < 10; ++tabs) {
    await page.type("\t");
    order.push(await page.evaluate(focus));
  }
  const expected = [...PROGRAMS, "the terminal", "#end", "#stop"];
  assert.deepEqual(order.slice(0, expected.length), expected, "the order of Tab");
  await page.type("⇤⇤");
  await expectFocus(page, "the terminal", "Shift+Tab");
}
