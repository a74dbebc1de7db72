// The page's rows of bench/run, in each engine (ENGINES=chromium,firefox,webkit):
// - lettertri 12000 (72 MB) typed into the page, from Enter until the terminal has rendered
//   its last byte, against its native output written into the same terminal of the same
//   page line by line at the terminal's pace (the floor: the terminal's own work);
// - the time from the page's start to gradepoint's first prompt on the screen.
// Rounds alternate the two, and the ratio is of the medians. Needs web/build-site, and a
// native lettertri (build/lettertri unless named) for the bytes of the floor.
//
//   node bench/page.mjs [ROUNDS [LETTERTRI]]
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { launch } from "../web/harness/engines.mjs";
import { serve } from "../web/harness/serve.mjs";

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const rounds = Number(process.argv[2] ?? 5);
const lettertri = process.argv[3] ?? join(root, "build", "lettertri");
const ROWS = "12000";
const LAPTOP = { width: 1280, height: 800 };

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function triangle() {
  const folder = join(root, "bench", "out");
  mkdirSync(folder, { recursive: true });
  const path = join(folder, `lettertri-${ROWS}.out`);
  const input = `${ROWS}\n`;
  writeFileSync(path, execFileSync(lettertri, { input, maxBuffer: 1 << 30 }));
  return path;
}

async function prompted(page, text) {
  await page.waitFor((prompt) => window.suite?.screen().trimEnd().endsWith(prompt), text, 20000,
                     `${JSON.stringify(text)} is not on the screen`);
}

// Milliseconds from the page's start until it shows the first prompt: looked at every few.
async function firstPrompt(browser, address) {
  const page = await browser.open(`${address}#gradepoint`, LAPTOP);
  const seen = () => {
    const screen = window.suite?.screen() ?? "";
    return screen.trimEnd().endsWith("theory course :") ? performance.now() : 0;
  };
  for (;;) {
    const at = await page.evaluate(seen);
    if (at) {
      await page.close();
      return at;
    }
  }
}

async function measure(engine, address) {
  const browser = await launch(engine);
  try {
    const program = [];
    const floor = [];
    const start = [];
    for (let round = 0; round < rounds; ++round) {
      const page = await browser.open(`${address}#lettertri`, LAPTOP);
      await prompted(page, "targeted number....");
      program.push(await page.evaluate((keys) => window.suite.time(keys), `${ROWS}\r`));
      floor.push(await page.evaluate(() => window.suite.replay("/triangle")));
      await page.close();
      start.push(await firstPrompt(browser, address));
    }
    return { version: browser.version, program: median(program), floor: median(floor), start: median(start) };
  } finally {
    await browser.close();
  }
}

const { server, address } = await serve(join(root, "web", "site"), { extra: { "/triangle": triangle() } });
try {
  for (const engine of (process.env.ENGINES ?? "chromium,firefox,webkit").split(",")) {
    const found = await measure(engine, address);
    const ratio = found.program / found.floor;
    console.log(`| lettertri ${ROWS} in the page, ${found.version} | the same bytes written into the terminal ` +
                `| ${ratio.toFixed(2)} (${(found.program / 1000).toFixed(2)} s, ${(found.floor / 1000).toFixed(2)} s) ` +
                `| — | — | — |`);
    console.log(`| the page to gradepoint's first prompt, ${found.version} | — | ${found.start.toFixed(0)} ms ` +
                `| — | — | — |`);
  }
} finally {
  server.close();
}
