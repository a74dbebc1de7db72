// The page's rows of bench/run, in each engine (ENGINES=chromium,firefox,webkit):
// - lettertri 12000 (72 MB) typed into the page, from Enter until the terminal has rendered
//   its last byte, against its native output written into the terminal of such a page line
//   by line at the terminal's pace (the floor: the terminal's own work);
// - the time from the page's start to the frame that draws gradepoint's first prompt, over
//   9 loads from 127.0.0.1 served by the worker (after one that has it keep the site), in a
//   browser that has run nothing heavy yet: median and worst;
// - the same on a slow link (1.6 Mbit/s, 150 ms a request; serve.mjs), at a first visit
//   (a new origin, nothing kept) and at the next load (the worker serving), against the
//   time that the bytes the first prompt needs take alone at that rate.
// The rounds of lettertri alternate which of the program and the floor goes first, each in a
// page of its own, and the ratio is of the medians. Needs web/build-site, and a native
// lettertri (build/lettertri unless named) for the bytes of the floor.
//
//   node bench/page.mjs [ROUNDS [LETTERTRI]]
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { launch } from "../web/harness/engines.mjs";
import { serve } from "../web/harness/serve.mjs";

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const rounds = Number(process.argv[2] ?? 5);
const lettertri = process.argv[3] ?? join(root, "build", "lettertri");
const ROWS = "12000";
const LAPTOP = { width: 1280, height: 800 };
const SITE = join(root, "web", "site");
const SLOW_LINK = { bitsPerSecond: 1.6e6, latency: 150 };
const LOADS = 9;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function triangle() {
  const folder = join(root, "bench", "out");
  mkdirSync(folder, { recursive: true });
  const path = join(folder, `lettertri-${ROWS}.out`);
  const input = `${ROWS}\n`;
  writeFileSync(path, execFileSync(lettertri, { input, maxBuffer: 1 << 30 }));
  return path;
}

// Waits for `text` on the screen, and for the terminal itself, which takes over from the
// page's first, plain view of it as soon as it is in.
async function prompted(page, text) {
  await page.waitFor((prompt) => window.suite?.screen().trimEnd().endsWith(prompt) &&
                       document.querySelector("#terminal .xterm-rows") !== null, text, 20000,
                     `${JSON.stringify(text)} is not on the terminal`);
}

// Milliseconds from the page's start until the frame that draws the first prompt, as the
// page marks it ("first question"), which the wait here for the mark leaves alone.
async function promptAt(page) {
  const marked = () => performance.getEntriesByName("first question")[0]?.startTime ?? 0;
  for (;;) {
    const at = await page.evaluate(marked).catch(() => 0); // 0 while the page loads
    if (at) {
      const screen = await page.evaluate(() => window.suite.screen().trimEnd());
      if (!screen.endsWith("theory course :")) throw new Error(`the first question is not on the screen: ${screen}`);
      return at;
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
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
    await new Promise((resolve) => setTimeout(resolve, 100));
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
// next load, once the worker has kept the site.
async function onSlowLink(browser) {
  const server = await serve(SITE, { link: SLOW_LINK });
  try {
    const page = await browser.open(`${server.address}#gradepoint`, LAPTOP);
    const first = await promptAt(page);
    await kept(page);
    await page.reload();
    const later = await promptAt(page);
    if (!(await page.evaluate(() => navigator.serviceWorker.controller !== null)))
      throw new Error("the worker did not serve the next load");
    await page.close();
    return { first, later };
  } finally {
    await server.stop();
  }
}

// The bytes that the first prompt needs (the page, its style sheets and modules, and
// gradepoint's module), and the milliseconds they take alone on the slow link.
function criticalBytes() {
  const html = readFileSync(join(SITE, "index.html"), "utf8");
  const files = ["index.html", "programs/gradepoint.wasm",
                 ...[...html.matchAll(/<link rel="(?:stylesheet|modulepreload)" href="([^"]+)"|<script [^>]*src="([^"]+)"/g)].map((m) => m[1] ?? m[2])];
  const bytes = files.reduce((sum, file) => sum + statSync(join(SITE, file)).size, 0);
  return { bytes, ms: (bytes * 8 * 1000) / SLOW_LINK.bitsPerSecond };
}

async function measure(engine, address) {
  const browser = await launch(engine);
  try {
    // The loads first, in a browser that has run nothing heavy yet.
    await firstPrompt(browser, address, kept);
    const start = [];
    while (start.length < LOADS) start.push(await firstPrompt(browser, address));
    const slow = [];
    for (let round = 0; round < 3; ++round) slow.push(await onSlowLink(browser));
    const program = [];
    const floor = [];
    for (let round = 0; round < rounds; ++round) {
      const order = round % 2 === 0 ? [program, floor] : [floor, program];
      for (const times of order) times.push(await intoTerminal(browser, address, times === program));
    }
    return { version: browser.version, program: median(program), floor: median(floor), start: median(start),
             worst: Math.max(...start), loads: start.length, slowFirst: median(slow.map((s) => s.first)),
             slowLater: median(slow.map((s) => s.later)) };
  } finally {
    await browser.close();
  }
}

const { server, address } = await serve(SITE, { extra: { "/triangle": triangle() } });
try {
  for (const engine of (process.env.ENGINES ?? "chromium,firefox,webkit").split(",")) {
    const found = await measure(engine, address);
    const ratio = found.program / found.floor;
    console.log(`| lettertri ${ROWS} in the page, ${found.version} | the same bytes written into the terminal ` +
                `| ${ratio.toFixed(2)} (${(found.program / 1000).toFixed(2)} s, ${(found.floor / 1000).toFixed(2)} s) ` +
                `| — | — | — |`);
    console.log(`| the page to gradepoint's first prompt, ${found.version}, 127.0.0.1 | — ` +
                `| ${found.start.toFixed(0)} ms median, ${found.worst.toFixed(0)} ms worst of ${found.loads} | — | — | — |`);
    const critical = criticalBytes();
    console.log(`| the same on a 1.6 Mbit/s link with 150 ms a request, ${found.version} ` +
                `| its ${(critical.bytes / 1024).toFixed(0)} KiB of critical bytes alone: ${critical.ms.toFixed(0)} ms ` +
                `| first visit ${found.slowFirst.toFixed(0)} ms, next load ${found.slowLater.toFixed(0)} ms (medians of 3) ` +
                `| — | — | — |`);
  }
} finally {
  server.close();
}
