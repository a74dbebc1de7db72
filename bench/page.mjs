// The page's rows of bench/run, in each engine (ENGINES=chromium,firefox,webkit), each with
// its goal and whether it is met (the exit status is 1 where one is not):
// - lettertri 12000 (72 MB) typed into the page, from Enter until the terminal has rendered
//   its last byte, against its native output written into the terminal of such a page line
//   by line at the terminal's pace (the floor: the terminal's own work);
// - the first question: from the page's start to the frame that draws gradepoint's first
//   prompt with the keys going to it, as the page marks it ("first question"), against the
//   floor, the site's index.html without its scripts (the same first turn, text, layout and
//   style sheets), to its first contentful paint; over 9 loads each, alternating, from
//   127.0.0.1, the page served by the worker (after one that has it keep the site), in a
//   browser that has run nothing heavy yet;
// - the same on a slow link (1.6 Mbit/s, 150 ms a request; serve.mjs), at a first visit (a
//   new origin, nothing kept), and the page's next load (the worker serving);
// - in Chromium, a phone: 390x844 by touch on the slow link, the processor 4 and 6 times
//   slower by DevTools' emulation, as Lighthouse's mobile profile has it: the first visit
//   against the floor's, with the bytes and the main thread's script time before the first
//   question; the next load, beside the floor's first paint from 127.0.0.1; an answer's turn, from Enter in the typing field to the next
//   question drawn; and Stop while lettertri 60000 writes, from the tap (the finger's lift,
//   where a button acts) to the frame that says the program was stopped.
// The rounds of lettertri alternate which of the program and the floor goes first, each in a
// page of its own, and the ratio is of the medians. Needs web/build-site, and a native
// lettertri (build/lettertri unless named) for the bytes of the floor.
//
// - in Chromium and Firefox, the first echo of "4" typed as soon as the page has the keys, at
//   a third tab's load beside two of the site, with a new version waiting to take over,
//   against the same with none waiting (first-echo.mjs);
// - in Chromium, the layout shift (the Layout Instability API's sum) from the start until the
//   terminal has taken over, at 1280x800 and as Lighthouse's phone (412x823 by touch), at a
//   first visit and the next load;
// - Lighthouse (web/harness/lighthouse.mjs), as a phone and on a desktop, over the site served
//   with gzip: its four scores, with the audits that lost points.
//
//   node bench/page.mjs [ROUNDS [LETTERTRI]]   (PHONE=0: without the phone's rows; PHONE=only:
//                                               those alone; AUDITS=0: without the last two)
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { launch } from "../web/harness/engines.mjs";
import { firstEchoes } from "./first-echo.mjs";
import { layoutShift, takenOver } from "../web/harness/first-frame.mjs";
import { CATEGORIES, audit } from "../web/harness/lighthouse.mjs";
import { serve } from "../web/harness/serve.mjs";

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const rounds = Number(process.argv[2] ?? 5);
const lettertri = process.argv[3] ?? join(root, "build", "lettertri");
const ROWS = "12000";
const LAPTOP = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844, touch: true };
const SITE = join(root, "web", "site");
const OUT = join(root, "bench", "out");
const SLOW_LINK = { bitsPerSecond: 1.6e6, latency: 150 };
const LOADS = 9;
const SLOW_ROUNDS = 3;
const FLOOR = "floor.html";
const FIRST_PROMPT = "theory course :";

// The goals: the first question within 1.3 times the floor's first paint; on the phone at
// 4x, the next load's first question, an answer's turn and Stop within these, Stop within
// 200 ms at 6x.
const GOAL_RATIO = 1.3;
const PHONE_GOALS = { 4: { later: 150, turn: 50, stop: 100 }, 6: { stop: 200 } };

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ms = (value) => `${value.toFixed(0)} ms`;

let allMet = true;
function row(what, reference, figure, goal, met) {
  allMet &&= met !== false;
  console.log(`| ${what} | ${reference} | ${figure} | ${goal} | — | ${met === undefined ? "—" : met ? "yes" : "NO"} |`);
}

function triangle() {
  mkdirSync(OUT, { recursive: true });
  const path = join(OUT, `lettertri-${ROWS}.out`);
  writeFileSync(path, execFileSync(lettertri, { input: `${ROWS}\n`, maxBuffer: 1 << 30 }));
  return path;
}

function floorPage() {
  const page = readFileSync(join(SITE, "index.html"), "utf8").replace(/<script\b[^>]*>[^]*?<\/script>/g, "");
  mkdirSync(OUT, { recursive: true });
  const path = join(OUT, FLOOR);
  writeFileSync(path, page);
  return path;
}

// A server of the site with the floor and the triangle beside it; `link`: a slow one.
const serveSite = (link = null) => serve(SITE, { link, extra: { [`/${FLOOR}`]: floorPage(), "/triangle": triangle() } });

// Polls `fn(arg)` in the page until it gives a truthy value (a page that is loading gives
// none), which it resolves to; fails with `message` after 30 s.
async function pollFor(page, fn, arg, message) {
  for (const until = Date.now() + 30000; Date.now() < until; await pause(20)) {
    const found = await page.evaluate(fn, arg).catch(() => null);
    if (found) return found;
  }
  throw new Error(message);
}

// Waits for `text` on the screen, and for the terminal itself, which takes over from the
// page's first, plain view of it as soon as it is in.
async function prompted(page, text) {
  await page.waitFor((prompt) => window.suite?.screen().trimEnd().endsWith(prompt) &&
                       document.querySelector("#terminal .xterm-rows") !== null, text, 20000,
                     `${JSON.stringify(text)} is not on the terminal`);
}

// Milliseconds from the page's start until the frame that draws the first prompt, as the
// page marks it, which the wait here for the mark leaves alone; or, where the page's first
// contentful paint comes later (the page came with the prompt, and marks the frame as it
// begins), until that paint, as the floor's is timed.
async function promptAt(page) {
  const at = await pollFor(page, () => performance.getEntriesByName("first question")[0]?.startTime, null,
                           "the page marks no first question in 30 s");
  const painted = await pollFor(page, () => performance.getEntriesByName("first-contentful-paint")[0]?.startTime, null,
                                "the page has no first contentful paint in 30 s");
  const screen = await pollFor(page, () => window.suite?.screen().trimEnd(), null, "the page does not set up in 30 s");
  if (!screen.endsWith(FIRST_PROMPT)) throw new Error(`the first question is not on the screen: ${screen}`);
  return Math.max(at, painted);
}

// Milliseconds from the floor's start to its first contentful paint.
async function floorAt(browser, address, size) {
  const page = await browser.open(`${address}${FLOOR}`, size);
  const at = await pollFor(page, () => performance.getEntriesByName("first-contentful-paint")[0]?.startTime, null,
                           "the floor has no first contentful paint in 30 s");
  await page.close();
  return at;
}

// Waits until the site's worker has kept it: its registration has an active worker, which
// serves the next load. (Firefox, on the slow link, has at times left the page itself to
// the network a minute after the worker's activation.)
async function kept(page) {
  // Firefox may refuse a look while the worker takes the page: such a look is a no.
  const active = async () => (await navigator.serviceWorker.getRegistration())?.active?.state === "activated";
  for (const until = Date.now() + 60000; !(await page.evaluate(active).catch(() => false));) {
    if (Date.now() > until) {
      const states = await page.evaluate(async () => {
        const found = await navigator.serviceWorker.getRegistration();
        return ["installing", "waiting", "active"].map((which) => `${which} ${found?.[which]?.state ?? "none"}`).join(", ");
      }).catch((error) => error.message);
      throw new Error(`no worker keeps the site in 60 s (${states})`);
    }
    await pause(100);
  }
}

// Milliseconds for lettertri's output to reach a new terminal: the program's (`program`), or
// the floor's. Each has a page of its own, as a terminal's first large output takes it longer
// than the next (the engine has yet to optimise its code for it): in one page, whichever
// came second was up to 40% faster.
async function intoTerminal(browser, address, program) {
  const page = await browser.open(`${address}#lettertri`, LAPTOP);
  try {
    await prompted(page, "targeted number....");
    return await (program ? page.evaluate((keys) => window.suite.time(keys), `${ROWS}\r`)
                          : page.evaluate(() => window.suite.replay("/triangle")));
  } finally {
    await page.close();
  }
}

// `wait(page)`: what to wait for once the first prompt is there, before the page closes.
async function firstPrompt(browser, address, wait = async () => {}) {
  const page = await browser.open(`${address}#gradepoint`, LAPTOP);
  const at = await promptAt(page);
  await wait(page);
  await page.close();
  return at;
}

// The first prompt on a slow link of a server of its own: at the first visit, and at the
// next load, once the worker has kept the site; and the floor's first visit, on another.
async function onSlowLink(browser) {
  const floorServer = await serveSite(SLOW_LINK);
  const floor = await floorAt(browser, floorServer.address, LAPTOP).finally(floorServer.stop);
  const server = await serveSite(SLOW_LINK);
  try {
    const page = await browser.open(`${server.address}#gradepoint`, LAPTOP);
    const first = await promptAt(page);
    await kept(page);
    await page.reload();
    const later = await promptAt(page);
    if (!(await page.evaluate(() => navigator.serviceWorker.controller !== null)))
      throw new Error("the worker did not serve the next load");
    await page.close();
    return { first, later, floor };
  } finally {
    await server.stop();
  }
}

// The bytes that the first prompt needs (the page, which comes with it, its style sheets for
// every medium, and its plain scripts, which the parser waits for), and the milliseconds they
// take alone on the slow link. A sheet for print or forced colours holds no frame back here.
function criticalBytes() {
  const html = readFileSync(join(SITE, "index.html"), "utf8");
  const files = ["index.html",
                 ...[...html.matchAll(/<link rel="stylesheet" href="([^"]+)">|<script src="([^"]+)"/g)].map((m) => m[1] ?? m[2])];
  const bytes = files.reduce((sum, file) => sum + statSync(join(SITE, file)).size, 0);
  return { bytes, ms: (bytes * 8 * 1000) / SLOW_LINK.bitsPerSecond };
}

// The milliseconds of the trace's main thread that ran the page's script before `until` (a
// timestamp of the trace's), overlapping events counted once.
function scriptTime(events, until) {
  const SCRIPT = new Set(["EvaluateScript", "v8.evaluateModule", "FunctionCall", "TimerFire", "EventDispatch",
                          "FireAnimationFrame", "RunMicrotasks", "v8.compile", "v8.compileModule", "v8.produceModuleCache"]);
  const main = events.find((event) => event.name === "thread_name" && event.args?.name === "CrRendererMain" &&
                           events.some((other) => other.pid === event.pid && other.name === "first question"));
  if (!main) throw new Error("the trace has no main thread that marked the first question");
  const spans = events.filter((event) => event.pid === main.pid && event.tid === main.tid && event.ph === "X" &&
                              SCRIPT.has(event.name) && event.ts < until)
    .map((event) => [event.ts, Math.min(event.ts + (event.dur ?? 0), until)]).sort((a, b) => a[0] - b[0]);
  let total = 0;
  let end = -Infinity;
  for (const [from, to] of spans) {
    if (to > end) total += to - Math.max(from, end);
    end = Math.max(end, to);
  }
  return total / 1000;
}

// What the first question costs a phone that visits first: the bytes before it (those
// that the browser had by then), and the main thread's script time before it.
async function firstVisitCost(page) {
  const bytes = await page.evaluate(() => {
    const by = performance.getEntriesByName("first question")[0].startTime;
    return [...performance.getEntriesByType("navigation"), ...performance.getEntriesByType("resource")]
      .filter((entry) => entry.responseEnd <= by).reduce((sum, entry) => sum + entry.transferSize, 0);
  });
  const events = await page.traceEvents();
  const mark = events.find((event) => event.name === "first question" && event.ph !== "b" && event.ph !== "e");
  return { bytes, script: scriptTime(events, mark.ts) };
}

// An answer's turn: Enter in the typing field, from the key's event to the frame that
// draws the next question.
async function answerTurn(page) {
  await page.tap("#line");
  await page.evaluate(() => {
    const field = document.getElementById("line");
    window.turnTaken = new Promise((resolve) => {
      field.addEventListener("keydown", function enter(event) {
        if (event.key !== "Enter") return;
        field.removeEventListener("keydown", enter, true);
        const pressed = event.timeStamp;
        requestAnimationFrame(function frame() {
          if (!window.suite.screen().trimEnd().endsWith("lab course :")) return requestAnimationFrame(frame);
          resolve(performance.now() - pressed);
        });
      }, true);
      setTimeout(() => resolve(null), 20000);
    });
  });
  await page.type("4\n");
  const taken = await page.evaluate(() => window.turnTaken);
  if (taken === null) {
    const seen = await page.evaluate(() => [document.activeElement?.id, window.suite.state, window.suite.screen().slice(-300)]);
    throw new Error(`the next question was not drawn: ${JSON.stringify(seen)}`);
  }
  return taken;
}

// Stop while lettertri 60000 writes: from the tap's end, the finger's lift, where a button
// acts, to the frame that draws the status that says it was stopped.
async function stopWhileWriting(browser, address, slowdown) {
  const page = await browser.open(`${address}#lettertri`, { ...PHONE, slowdown });
  try {
    await prompted(page, "targeted number....");
    await page.tap("#line");
    await page.type("60000\n");
    await page.waitFor(() => window.suite.digest().count > 1e6, null, 60000, "lettertri does not write");
    await page.evaluate(() => {
      const state = document.getElementById("state");
      const stop = document.getElementById("stop");
      window.stopTaken = new Promise((resolve) => {
        stop.addEventListener("pointerup", (event) => {
          const tapped = event.timeStamp;
          let clicked;
          stop.addEventListener("click", () => (clicked = performance.now()), { once: true, capture: true });
          new MutationObserver(() => {
            if (state.textContent.startsWith("lettertri was stopped."))
              requestAnimationFrame(() => resolve({ total: performance.now() - tapped, page: performance.now() - clicked }));
          }).observe(state, { childList: true, characterData: true, subtree: true });
        }, { once: true, capture: true });
        setTimeout(() => resolve(null), 20000);
      });
    });
    await page.tap("#stop");
    const taken = await page.evaluate(() => window.stopTaken);
    if (taken === null) throw new Error("lettertri was not stopped, or not said to be, in 20 s");
    return taken;
  } finally {
    await page.close();
  }
}

// One round of the phone at `slowdown`: the floor's first visit, the page's first visit and
// next load, on slow links of their own; an answer's turn; Stop, from 127.0.0.1.
async function phoneRound(browser, address, slowdown) {
  const floorServer = await serveSite(SLOW_LINK);
  const floor = await floorAt(browser, floorServer.address, { ...PHONE, slowdown }).finally(floorServer.stop);
  const server = await serveSite(SLOW_LINK);
  try {
    const page = await browser.open(`${server.address}#gradepoint`, { ...PHONE, slowdown, traced: true });
    const first = await promptAt(page);
    const cost = await firstVisitCost(page);
    await kept(page);
    await page.reload();
    const later = await promptAt(page);
    await prompted(page, FIRST_PROMPT);
    const turn = await answerTurn(page);
    await page.close();
    const { total: stop, page: stopInPage } = await stopWhileWriting(browser, address, slowdown);
    const nearFloor = await floorAt(browser, address, { ...PHONE, slowdown });
    return { floor, first, later, nearFloor, turn, stop, stopInPage, ...cost };
  } finally {
    await server.stop();
  }
}

async function phone(address) {
  const browser = await launch("chromium");
  try {
    for (const slowdown of [4, 6]) {
      const found = [];
      for (let round = 0; round < SLOW_ROUNDS; ++round) found.push(await phoneRound(browser, address, slowdown));
      const at = (key) => median(found.map((round) => round[key]));
      const goals = PHONE_GOALS[slowdown] ?? {};
      const as = `${browser.version}, a phone: ${slowdown}x slower, 390x844, the slow link`;
      const ratio = at("first") / at("floor");
      row(`the first visit's first question, ${as}`, `the floor's first paint, ${ms(at("floor"))}`,
          `${ratio.toFixed(2)} (${ms(at("first"))})`, `≤ ${GOAL_RATIO}`, ratio <= GOAL_RATIO);
      row(`what it costs before the first question, ${as}`, "—",
          `${(at("bytes") / 1024).toFixed(0)} KiB, ${ms(at("script"))} of script on the main thread`, "—");
      const goal = goals.later;
      row(`the next load's first question (the worker serving), ${as}`,
          `the floor's first paint from 127.0.0.1, ${ms(at("nearFloor"))}`, `${ms(at("later"))}`,
          goal ? `≤ ${goal} ms` : "—", goal ? at("later") <= goal : undefined);
      row(`an answer's turn, Enter to the next question drawn, ${as}`, "—", ms(at("turn")),
          goals.turn ? `≤ ${goals.turn} ms` : "—", goals.turn ? at("turn") <= goals.turn : undefined);
      row(`Stop while lettertri 60000 writes, the tap to the frame that says so, ${as}`, "—",
          `${ms(at("stop"))} (from the button's click event ${ms(at("stopInPage"))})`,
          goals.stop ? `≤ ${goals.stop} ms` : "—", goals.stop ? at("stop") <= goals.stop : undefined);
    }
  } finally {
    await browser.close();
  }
}

async function measure(engine, address) {
  const browser = await launch(engine);
  try {
    // The loads first, in a browser that has run nothing heavy yet, alternating with the floor's.
    await firstPrompt(browser, address, kept);
    const start = [];
    const floor = [];
    for (let load = 0; load < LOADS; ++load) {
      start.push(await firstPrompt(browser, address));
      floor.push(await floorAt(browser, address, LAPTOP));
    }
    const slow = [];
    for (let round = 0; round < SLOW_ROUNDS; ++round) slow.push(await onSlowLink(browser));
    const program = [];
    const terminal = [];
    for (let round = 0; round < rounds; ++round) {
      const order = round % 2 === 0 ? [program, terminal] : [terminal, program];
      for (const times of order) times.push(await intoTerminal(browser, address, times === program));
    }
    return { version: browser.version, program: median(program), terminal: median(terminal), start: median(start),
             worst: Math.max(...start), floor: median(floor), slowFirst: median(slow.map((s) => s.first)),
             slowFloor: median(slow.map((s) => s.floor)), slowLater: median(slow.map((s) => s.later)) };
  } finally {
    await browser.close();
  }
}

// The layout shift until the terminal has taken over, at a first visit (a new origin) and the
// next load.
async function layoutShifts() {
  const browser = await launch("chromium");
  try {
    for (const size of [LAPTOP, { width: 412, height: 823, touch: true }]) {
      const { stop, address } = await serve(SITE, { gzip: true, caching: true });
      try {
        const page = await browser.open(address, size);
        const shifts = [];
        for (const load of ["first visit", "next load"]) {
          if (load === "next load") await page.reload();
          await pollFor(page, takenOver, null, "the terminal does not take over");
          shifts.push(`${load} ${(await page.evaluate(layoutShift)).toFixed(3)}`);
        }
        await page.close();
        row(`the layout shift until the terminal has taken over, ${browser.version}, ${size.width}x${size.height}`, "—",
            shifts.join(", "), "≤ 0.01 each", shifts.every((shift) => Number(shift.split(" ").at(-1)) <= 0.01));
      } finally {
        await stop();
      }
    }
  } finally {
    await browser.close();
  }
}

// Lighthouse's scores; the goal is the performance's, the other three being the page's test's.
async function lighthouseScores() {
  const { stop, address } = await serve(SITE, { gzip: true, caching: true });
  try {
    for (const [formFactor, goal] of [["mobile", 95], ["desktop", 98]]) {
      const { scores, lost } = await audit(address, formFactor);
      const why = lost.map(({ id, value }) => `${id}${value ? ` ${value}` : ""}`).join("; ");
      row(`Lighthouse 12.2.3 ${formFactor === "mobile" ? "as a phone" : "on a desktop"}: ${CATEGORIES.join(", ")}`, "—",
          `${CATEGORIES.map((id) => scores[id]).join(", ")}${why ? ` (points lost: ${why})` : ""}`,
          `performance ≥ ${goal}`, scores.performance >= goal);
    }
  } finally {
    await stop();
  }
}

const { server, address } = await serveSite();
try {
  const engines = process.env.PHONE === "only" ? [] : (process.env.ENGINES ?? "chromium,firefox,webkit").split(",");
  for (const engine of engines) {
    const found = await measure(engine, address);
    const ratio = found.program / found.terminal;
    row(`lettertri ${ROWS} in the page, ${found.version}`, "the same bytes written into the terminal",
        `${ratio.toFixed(2)} (${(found.program / 1000).toFixed(2)} s, ${(found.terminal / 1000).toFixed(2)} s)`, "≤ 1.1",
        ratio <= 1.1);
    const start = found.start / found.floor;
    row(`gradepoint's first question, ${found.version}, 127.0.0.1 (${LOADS} loads, the worker serving)`,
        `the floor's first paint, ${ms(found.floor)}`,
        `${start.toFixed(2)} (${ms(found.start)}, ${ms(found.worst)} worst)`, `≤ ${GOAL_RATIO}`, start <= GOAL_RATIO);
    const critical = criticalBytes();
    const slow = found.slowFirst / found.slowFloor;
    row(`the same on a 1.6 Mbit/s link with 150 ms a request, first visit, ${found.version}`,
        `the floor's first paint, ${ms(found.slowFloor)}`,
        `${slow.toFixed(2)} (${ms(found.slowFirst)}; its ${(critical.bytes / 1024).toFixed(0)} KiB of critical ` +
        `bytes alone ${ms(critical.ms)})`, `≤ ${GOAL_RATIO}`, slow <= GOAL_RATIO);
    row(`the same, next load (the worker serving), ${found.version}`, "—", ms(found.slowLater), "—");
    if (engine === "webkit") continue; // its pages are in a frame of the harness's, which a new tab is not
    const echo = await firstEchoes(engine, root, LOADS);
    const [alone, waiting] = [median(echo.alone), median(echo.waiting)];
    row(`the first echo of a key typed at once, a third tab beside two of the site, a new version waiting, ${echo.version}`,
        `the same with none waiting, ${ms(alone)}`, `${ms(waiting)} (${ms(Math.max(...echo.waiting))} worst)`,
        `≤ ${GOAL_RATIO} times`, waiting <= alone * GOAL_RATIO);
  }
  if (process.env.PHONE !== "0") await phone(address);
  if (process.env.AUDITS !== "0" && process.env.PHONE !== "only") {
    await layoutShifts();
    await lighthouseScores();
  }
} finally {
  server.close();
}
process.exitCode = allMet ? 0 : 1;
