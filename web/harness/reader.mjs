// A reader's own settings, which the page must follow: a minimum font size (a low-vision
// setting) gives the terminal bigger letters on fewer columns, with nothing run together,
// overlapping or cut off; forced colours (a high-contrast theme) show the cursor, the
// selection and the focus ring in the system's colours. At a line's first prompt.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { readPng } from "./png.mjs";

// Each row's text, as drawn, against the terminal's cells: its width that of its characters'
// cells, its height within the row's; and the font's size. Run in the page.
function drawnRows() {
  const screen = document.querySelector("#terminal .xterm-screen");
  const cell = screen.getBoundingClientRect().width / window.suite.columns();
  const rows = [...document.querySelectorAll("#terminal .xterm-rows > div")];
  const off = [];
  for (const row of rows) {
    const text = row.textContent.replace(/[\s\u00a0]+$/, "");
    if (text === "") continue;
    // From the row's start to its last character that is no blank.
    const walk = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    range.setStart(row, 0);
    for (let node = walk.nextNode(), seen = 0; node; node = walk.nextNode()) {
      const last = node.data.replace(/[\s\u00a0]+$/, "").length;
      if (seen < text.length && last > 0) range.setEnd(node, last);
      seen += node.data.length;
    }
    const drawn = range.getBoundingClientRect();
    const box = row.getBoundingClientRect();
    const wide = drawn.right - box.left;
    if (Math.abs(wide - text.length * cell) > Math.max(2, 0.02 * text.length * cell) || drawn.height > box.height + 1)
      off.push(`${JSON.stringify(text.slice(0, 30))}: ${wide.toFixed(1)} px wide for ${text.length} cells of ` +
               `${cell.toFixed(2)}, ${drawn.height.toFixed(1)} px high in a row of ${box.height.toFixed(1)}`);
  }
  return { off, size: parseFloat(getComputedStyle(rows[0]).fontSize), columns: window.suite.columns() };
}

export async function checkMinimumFont(page, minimum) {
  const { off, size, columns } = await page.evaluate(drawnRows);
  assert.ok(size >= minimum, `the terminal's font is ${size} px under a minimum of ${minimum}`);
  assert.deepEqual(off.slice(0, 5), [], `rows drawn otherwise than their cells (${columns} columns at ${size} px)`);
}

// The system's colours, as the page is given them; run in the page.
function systemColours() {
  const probe = document.createElement("span");
  document.body.append(probe);
  const colour = (name) => {
    probe.style.color = name;
    return getComputedStyle(probe).color.match(/\d+/g).slice(0, 3).map(Number);
  };
  const colours = { Canvas: colour("Canvas"), CanvasText: colour("CanvasText"), Highlight: colour("Highlight") };
  probe.remove();
  return colours;
}

// Whether `pixel` is `colour`, or mostly it over `background` (Chromium draws the system's
// colours at four fifths over the page's).
function ofColour(pixel, colour, background) {
  const channel = [0, 1, 2].reduce((most, i) => (Math.abs(colour[i] - background[i]) > Math.abs(colour[most] - background[most]) ? i : most));
  const share = (pixel[channel] - background[channel]) / (colour[channel] - background[channel]);
  return share >= 0.6 && pixel.every((value, i) => Math.abs(value - (background[i] + share * (colour[i] - background[i]))) <= 25);
}

// The blank cells of the row that begins with `text`, its last word aside; run in the page.
function blankCells(text) {
  const rows = [...document.querySelectorAll("#terminal .xterm-rows > div")];
  const row = rows.find((found) => found.textContent.replace(/\u00a0/g, " ").startsWith(text));
  if (!row) return null;
  const box = row.getBoundingClientRect();
  const cell = document.querySelector("#terminal .xterm-screen").getBoundingClientRect().width / window.suite.columns();
  const line = row.textContent.replace(/\u00a0/g, " ");
  const gap = line.indexOf("  ");
  return { box: box.toJSON(), cell, gap, y: box.top + box.height / 2 };
}

// `rowText`: the start of a row on screen with two blanks in it, which is selected.
export async function checkForcedColours(page, path, rowText) {
  const colours = await page.evaluate(systemColours);
  assert.ok(await page.evaluate(() => matchMedia("(forced-colors: active)").matches), "the page is given no forced colours");
  const { cursor, terminal } = await page.evaluate(() => ({
    cursor: document.querySelector("#terminal .xterm-rows .xterm-cursor")?.getBoundingClientRect().toJSON() ?? null,
    terminal: document.getElementById("terminal").getBoundingClientRect().toJSON(),
  }));
  assert.ok(cursor, "the terminal draws no cursor");
  // The cursor may blink, on and off each half second: of three looks 0.4 s apart, one sees it.
  const looks = [];
  for (let look = 0; look < 3 && !looks.some((seen) => seen); ++look) {
    await page.screenshot(`${path}-cursor-${look}.png`);
    const shot = readPng(readFileSync(`${path}-cursor-${look}.png`));
    looks.push(ofColour(shot.pixel(Math.round(cursor.left + cursor.width / 2), Math.round(cursor.top + cursor.height / 2)),
                        colours.CanvasText, colours.Canvas));
    if (!looks.at(-1)) await new Promise((resolve) => setTimeout(resolve, 400));
  }
  assert.ok(looks.some((seen) => seen), `the cursor is not drawn in the system's text colour (${path}-cursor-*.png)`);
  // Across the ring above the box, its fullest pixel, the one least like the page's colour.
  const first = readPng(readFileSync(`${path}-cursor-0.png`));
  const across = [1, 2, 3, 4, 5, 6].map((up) => first.pixel(Math.round((terminal.left + terminal.right) / 2), Math.floor(terminal.top) - up));
  const unlike = (pixel) => pixel.reduce((sum, value, i) => sum + Math.abs(value - colours.Canvas[i]), 0);
  const ring = across.reduce((most, pixel) => (unlike(pixel) > unlike(most) ? pixel : most));
  assert.ok(Object.entries(colours).some(([name, colour]) => name !== "Canvas" && ofColour(ring, colour, colours.Canvas)),
            `the focus ring is not drawn in a system colour (${path}-cursor-0.png: ${ring}; ${JSON.stringify(colours)})`);
  const row = await page.evaluate(blankCells, rowText);
  assert.ok(row && row.gap > 0, `no row begins with ${JSON.stringify(rowText)}`);
  await page.drag([row.box.left + 1, row.y], [row.box.right - 1, row.y]);
  // The terminal draws a selection in a frame of its own: once its cells are marked, two
  // frames on, it has.
  await page.waitFor(() => document.querySelector("#terminal .xterm-rows .xterm-decoration-top") !== null, null, 5000,
                     "the terminal marks no cell of the selection");
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
  await page.screenshot(`${path}-selected.png`);
  const shot = readPng(readFileSync(`${path}-selected.png`));
  const blank = shot.pixel(Math.round(row.box.left + (row.gap + 1) * row.cell), Math.round(row.y));
  assert.ok(ofColour(blank, colours.Highlight, colours.Canvas), `the selection is not drawn in the system's highlight (${path}-selected.png: ${blank})`);
  await page.click("#terminal"); // the selection goes
}
