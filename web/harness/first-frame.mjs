// The page before its module (app.js) is in, and as the terminal takes over: the page is
// loaded with app.js held back by its server, looked at, then given app.js. The program the
// address names is the one chosen, with its description, from the first frame; the first
// frame is the last layout: in a screenshot nothing above the terminal's box changes once
// the page has set up, and, where the page came with the program's question, no pixel of
// the text in the box moves as the terminal takes over (the cursor aside, which blinks
// there), nor does the box show anything else, frame by frame, as the page sets up;
// Chromium's layout-shift entries sum to 0.01 at most. Keys typed from the first frame on
// reach the program.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { PROGRAMS } from "../page/programs.js";
import { nativeOutput } from "./build.mjs";
import { readPng } from "./png.mjs";
import { serve } from "./serve.mjs";
import { FIRST_TURN_LINE, checkFirstTurnOnce } from "./speech.mjs";
import { eventually } from "./waits.mjs";

const LAPTOP = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844, touch: true };
const LOW = { width: 1280, height: 480 }; // a box lower than gradepoint's first turn
// A window made narrower across 500 px once the page has come, before app.js: the size that
// the rest of the opening is looked at in.
const NARROWED = { width: 640, height: 844, resizedTo: { width: 390, height: 844 } };

// The address after the site's, the window, the program the page opens with, and a reader's
// settings (engines.mjs), if any.
const PROMPTS = { gradepoint: "Please type of the number of your theory course :", signtest: "Please enter your confused number..." };
export const OPENINGS = [
  ["", LAPTOP, "gradepoint"],
  ["", PHONE, "gradepoint"],
  ["#signtest", LAPTOP, "signtest"],
  ["#signtest", PHONE, "signtest"],
  ["#dialogue", LAPTOP, "gradepoint"], // an anchor of the page's, no program's
  ["#xyz", PHONE, "gradepoint"],
  ["#SignTest", LAPTOP, "gradepoint"], // a name is as written: no program's, in capitals
  ["", LOW, "gradepoint"], // the question at the foot of the box, the turn's top cut
  ["", NARROWED, "gradepoint"], // another font, whose rows and letters are spaced anew
  ["", LAPTOP, "gradepoint", { minimumFontSize: 20 }], // a reader's, in a browser of its own
  ["", PHONE, "gradepoint", { minimumFontSize: 20 }],
];

const LAYOUT_SHIFT_MOST = 0.01;
const RING = 6; // the focus ring's reach beyond the terminal's box (style.css)
const PADDING = 4; // the box's padding on a phone, the least (style.css)

// What the page shows of the opening program; run in the page.
function opening() {
  const box = (element) => element.getBoundingClientRect().toJSON();
  const seen = (element) => element && getComputedStyle(element).visibility === "visible" && element.getClientRects().length > 0;
  const plain = document.getElementById("plain");
  const notice = document.getElementById("loading");
  const cursor = plain?.querySelector(".cursor");
  return {
    chosen: [...document.querySelectorAll('nav button[aria-pressed="true"]')].map((button) => button.dataset.program),
    description: document.getElementById("what").textContent,
    question: seen(plain) ? plain.textContent.trimEnd().split("\n").at(-1) : null,
    loading: seen(notice) ? notice.textContent : null,
    terminal: box(document.getElementById("terminal")),
    cursor: cursor && seen(plain) ? box(cursor) : null,
    terminalCursor: plain ? null : document.querySelector("#terminal .xterm-rows .xterm-cursor")?.getBoundingClientRect().toJSON() ?? null,
  };
}

// Notes in window.framesSeen, frame by frame, whether the terminal's box shows one of
// `texts` (white space aside); run in the page.
function recordFrames(texts) {
  const seen = (element) => element && getComputedStyle(element).visibility === "visible" && element.getClientRects().length > 0;
  const bare = (text) => text.replace(/\s+/g, "");
  const frames = (window.framesSeen = []);
  const frame = () => {
    const plain = document.getElementById("plain");
    const rows = document.querySelector("#terminal .xterm-rows");
    const notice = document.getElementById("loading");
    const shown = [plain && seen(plain) ? plain.textContent : "", !plain && rows ? rows.textContent : "",
                   seen(notice) && !notice.hidden ? notice.textContent : ""].map(bare).join("");
    frames.push(texts.some((text) => shown.includes(bare(text))));
    if (frames.length < 5000) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

// Keys typed from the first frame on, through the set-up: a part before app.js comes, the
// rest key by key as it comes, while the page sets up, the module loads and the terminal
// takes over; each reaches the program once, in order. At the keyboard, and on a phone's
// typing field line by line (two lines there before app.js must not become one answer).
export const TYPED = [
  [LAPTOP, "keys", "4\n2", "\n4\n3\n2 1 0 4\n"],
  [PHONE, "touch", ["4", "2"], ["4", "3", "2 1 0 4"]],
];

export async function checkTypedThrough(browser, engine, site, [size, how, before, after]) {
  const faults = { "/app.js": "held" };
  const server = await serve(site, { faults });
  const where = `typed at ${size.width}x${size.height} (${how}) from the first frame on`;
  const type = async (keys) => {
    if (how === "keys") {
      for (const key of keys) await page.type(key);
    } else {
      for (const line of keys) {
        await page.tap("#line");
        await page.type(line);
        await page.tap("#send");
      }
    }
  };
  const page = await browser.open(server.address, size);
  try {
    await eventually(() => page.evaluate(() => document.getElementById("keys") !== null), "the page does not come");
    await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
    await type(before);
    delete faults["/app.js"];
    await type(after);
    await eventually(() => page.evaluate(() => window.suite?.state === "finished"), `gradepoint does not finish, ${where}`);
    await page.evaluate(() => window.suite.rendered()); // what it wrote is recorded as it is drawn
    const input = [before, after].map((keys) => (how === "keys" ? keys : keys.map((line) => `${line}\n`).join(""))).join("");
    const wrote = Buffer.from(await page.evaluate(() => [...window.suite.output()]));
    assert.equal(wrote.toString(), nativeOutput("gradepoint", input).toString(), `what gradepoint wrote, ${where}`);
  } finally {
    await page.close();
    await server.stop();
  }
}

// The sum of Chromium's layout-shift entries so far, as the layout shift's measure counts
// them: those just after the user's input (a window made another size among it) are the
// user's; run in the page.
export function layoutShift() {
  return new Promise((resolve) => {
    new PerformanceObserver((entries, observer) => {
      observer.disconnect();
      resolve(entries.getEntries().filter((entry) => !entry.hadRecentInput).reduce((sum, entry) => sum + entry.value, 0));
    }).observe({ type: "layout-shift", buffered: true });
    setTimeout(() => resolve(0), 1000); // none at all
  });
}

// Whether the terminal has taken over and the program waits; run in the page.
export const takenOver = () => document.querySelector("#terminal .xterm-rows") !== null && !document.getElementById("plain") &&
  window.suite?.state === "waiting";

export async function checkOpening(browser, engine, site, [fragment, opened, program, settings], shots) {
  const size = opened.resizedTo ?? opened;
  const faults = { "/app.js": "held" };
  const server = await serve(site, { faults });
  const description = PROGRAMS.find(([name]) => name === program)[1];
  try {
    // `browser` waits for no load (engines.mjs), which app.js held back holds back.
    const page = await browser.open(`${server.address}${fragment}`, opened);
    try {
      await eventually(() => page.evaluate(() => document.getElementById("keys") !== null), "the page does not come");
      const drawn = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      await drawn();
      if (opened.resizedTo) {
        await page.resize(size);
        await drawn();
      }
      const before = await page.evaluate(opening);
      const where = `${fragment || "the site's address"} at ${size.width}x${size.height}${opened.resizedTo ? ` (from ${opened.width})` : ""}, before app.js`;
      assert.deepEqual(before.chosen, [program], `the chosen program, ${where}`);
      assert.equal(before.description, description, `the description, ${where}`);
      if (program === "gradepoint") {
        assert.equal(before.loading, null, `the loading word, ${where}`);
        assert.match(before.question ?? "", /theory course :\s*$/, `the question, ${where}`);
        assert.ok(inside(before.cursor, before.terminal), `the question is not in the terminal's box, ${where}`);
      } else {
        assert.equal(before.question, null, `gradepoint's question, ${where}`);
        assert.equal(before.loading, `Loading ${program}…`, `the loading word, ${where}`);
      }
      await checkFirstTurnOnce(page, FIRST_TURN_LINE, false); // nor given a screen reader before the program asks
      const named = `${engine}-opening-${program}-${size.width}${opened.resizedTo ? "-narrowed" : ""}${settings ? "-reader" : ""}`;
      const first = join(shots, `${named}-before.png`);
      await page.screenshot(first);
      await page.evaluate(recordFrames, [PROMPTS[program], `Loading ${program}…`]);
      delete faults["/app.js"];
      await eventually(() => page.evaluate(takenOver), `the terminal does not take over, ${where}`);
      await page.evaluate(() => window.suite.rendered());
      const frames = await page.evaluate(() => window.framesSeen);
      assert.ok(frames.length > 0 && frames.every((shown) => shown),
                `frames ${frames.flatMap((shown, at) => (shown ? [] : [at + 1])).join(", ")} of ${frames.length} as the page set up ` +
                `show neither the question nor the loading word, ${where}`);
      const last = join(shots, `${named}-after.png`);
      await page.screenshot(last);
      const after = await page.evaluate(opening);
      // (WebKit lays out in 64ths of a pixel, and may be one off where nothing shows.)
      const pixels = (box) => ["top", "bottom", "left", "right"].map((side) => Math.round(box[side]));
      assert.deepEqual(pixels(after.terminal), pixels(before.terminal), `the terminal's box moved as the page set up, ${where}`);
      // Above the box and its focus ring: the title, the programs and the description; in the
      // box, the question.
      const { top, bottom, left, right } = before.terminal;
      const regions = [{ top: 0, bottom: top - RING, left: 0, right: size.width }];
      // (Its text lies inside its padding, where the focus ring's round corners do not reach.)
      if (program === "gradepoint") regions.push({ top: top + PADDING, bottom: bottom - PADDING, left: left + PADDING, right: right - PADDING });
      // The terminal's cursor, at the end of a line as wide as the box, stays on its last cell,
      // where the plain view's is on the next row.
      const count = moved(readPng(readFileSync(first)), readPng(readFileSync(last)), regions, [before.cursor, after.terminalCursor]);
      assert.equal(count, 0, `${count} pixels moved between the first frame and the terminal's, ${where} (${first}, ${last})`);
      if (engine === "chromium") {
        const shift = await page.evaluate(layoutShift);
        assert.ok(shift <= LAYOUT_SHIFT_MOST, `the layout shifted by ${shift.toFixed(3)}, ${where}`);
      }
    } finally {
      await page.close();
    }
  } finally {
    await server.stop();
  }
}

const inside = (box, within) => box && box.top >= within.top && box.bottom <= within.bottom && box.left >= within.left &&
  box.right <= within.right;

// The pixels in `regions`, the cells of `cursors` aside, of each screenshot that the other has
// nowhere within a pixel's distance, to 96 of 255 in each colour: text that moves by
// less than a pixel is drawn with other shades at its edges, and no further.
const NEAR = 96;
function moved(a, b, regions, cursors) {
  const inCursor = (x, y) => cursors.some((cursor) => cursor && x >= cursor.left - 2 && x <= cursor.right + 2 &&
    y >= cursor.top - 2 && y <= cursor.bottom + 2);
  const near = (from, to, x, y, region) => {
    const colour = from.pixel(x, y);
    for (let j = Math.max(region.top, y - 1); j <= Math.min(region.bottom - 1, y + 1); ++j)
      for (let i = Math.max(region.left, x - 1); i <= Math.min(region.right - 1, x + 1); ++i)
        if (to.pixel(i, j).every((value, k) => Math.abs(value - colour[k]) <= NEAR)) return true;
    return false;
  };
  let count = 0;
  for (const { top, bottom, left, right } of regions) {
    const region = { top: Math.max(0, Math.ceil(top)), bottom: Math.min(a.height, b.height, Math.floor(bottom)),
                     left: Math.max(0, Math.ceil(left)), right: Math.min(a.width, b.width, Math.floor(right)) };
    for (let y = region.top; y < region.bottom; ++y)
      for (let x = region.left; x < region.right; ++x)
        if (!inCursor(x, y) && (!near(a, b, x, y, region) || !near(b, a, x, y, region))) ++count;
  }
  return count;
}
