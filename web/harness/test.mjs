// The page in the three browser engines (engines.mjs): it builds the site and the native
// programs, serves the site on 127.0.0.1, and plays every line of the table (table.mjs) in
// Chromium, Firefox and WebKit. Each line opens the page where the table says (this site, a
// server of its own with its faults, the worker's, a file), plays its dialogue
// (dialogue.mjs), and fails on any error the page reports. What is checked, and where:
// - keys.mjs: the keys typed, and what a terminal and the program make of them;
// - view.mjs: what is in the window at every prompt, the controls, and where the keys go;
// - speech.mjs: the announcement of each turn, the dialogue as text, and axe's audit;
// - screens.mjs: the page's bytes against the native program's, and its screen against a
//   real terminal's (real_terminal.py);
// - network.mjs: a slow link, a server's faults, a terminal held back, a host's refusals;
// - first-frame.mjs: the page before app.js is in, and its first frame against the terminal's
//   (its own lines, OPENINGS, each in a browser that waits for no load);
// - embedded.mjs: the page in a course page's frame, sandboxed or not (its lines, FRAMES);
// - worker.mjs: offline, an update, and what installs the page;
// - engines.mjs: the browsers, their automation, and what each can do.
//
//   node --test web/harness/test.mjs                 (ENGINES=firefox,webkit for some of them,
//                                                     LINES=3,16 for some lines)
//
// An engine that is not installed fails, naming its package. Screenshots are left in
// web/test-output/.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { build, root, site } from "./build.mjs";
import { dialogue } from "./dialogue.mjs";
import { FRAMES, checkFramed, frameNamed } from "./embedded.mjs";
import { launch } from "./engines.mjs";
import { OPENINGS, TYPED, checkOpening, checkTypedThrough } from "./first-frame.mjs";
import { fetchedTwice, onServerOfItsOwn, saysItCannotRun, terminalTakesOver } from "./network.mjs";
import { serve } from "./serve.mjs";
import { DIALOGUES } from "./table.mjs";
import { PHONE_WIDTHS, checkScaleWhole } from "./widths.mjs";
import { checkInstallable, underWorker } from "./worker.mjs";

const engines = (process.env.ENGINES ?? "chromium,firefox,webkit").split(",");
const only = process.env.LINES?.split(",").map(Number); // for a look at some lines alone
const shots = join(root, "web", "test-output");

test("the page in every engine", async (t) => {
  build([...new Set(DIALOGUES.map(([name]) => name))]);
  mkdirSync(shots, { recursive: true });
  const { stop, address } = await serve(site);
  try {
    for (const engine of engines) {
      await t.test(engine, async (t) => {
        const browser = await launch(engine);
        t.diagnostic(`${engine}: ${browser.version}`);
        const fontsAtLoad = new Map();
        try {
          for (const [index, line] of DIALOGUES.entries()) {
            if (only && !only.includes(index + 1)) continue;
            const [program, size, how] = line;
            const skip = line.engines && !line.engines.includes(engine) && (line.why ?? `in ${line.engines.join(", ")} only`);
            const shot = (size.width < 500 || program === "gradepoint") && `${engine}-${index + 1}-${program}-${size.width}.png`;
            const looks = line.looked && `${engine}-${index + 1}-${program}-looks.png`;
            const printed = line.print && join(shots, `${engine}-${index + 1}-${program}-printed.pdf`);
            const forced = line.settings?.forcedColours && `${engine}-${index + 1}-${program}-forced`;
            await t.test(`${program} ${size.width}x${size.height} ${how} (${index + 1})`, { skip }, async () => {
              // A reader's settings are the browser's: it is one of the line's own.
              const own = line.settings && (await launch(engine, null, { settings: line.settings }));
              try {
                await open(own || browser, line, address, engine, (page, faults) =>
                  play(page, line, engine, { faults, fontsAtLoad: own ? new Map() : fontsAtLoad, shot, looks, printed, forced }));
              } finally {
                await own?.close();
              }
            });
          }
          for (const line of only ? [] : FRAMES)
            await t.test(`in a course page's frame, ${frameNamed(line)}`, () =>
              checkFramed(browser, address, line));
        } finally {
          await browser.close();
        }
        if (only) return;
        const early = await launch(engine, null, { loads: false });
        try {
          for (const line of OPENINGS) {
            const [fragment, size, program, settings] = line;
            const skip = (settings && engine === "webkit" && "WebKit's WebDriver sets no reader's settings") || false;
            const under = settings ? `, ${Object.entries(settings).map(([name, value]) => `${name} ${value}`).join(", ")}` : "";
            const then = size.resizedTo ? ` then ${size.resizedTo.width}x${size.resizedTo.height}` : "";
            await t.test(`before app.js: ${fragment || "the site's address"} ${size.width}x${size.height}${then} (${program}${under})`, { skip },
                         async () => {
                           const own = settings && (await launch(engine, null, { loads: false, settings }));
                           try {
                             await checkOpening(own || early, engine, site, line, shots);
                           } finally {
                             await own?.close();
                           }
                         });
          }
          for (const line of TYPED)
            await t.test(`before app.js: typed through the set-up, ${line[0].width}x${line[0].height} ${line[1]}`, () =>
              checkTypedThrough(early, engine, site, line));
          for (const [width, where = null] of PHONE_WIDTHS) {
            const skip = (where && !where.includes(engine) && `in ${where.join(", ")} only: WebKitGTK draws the font's advances on whole pixels`) || false;
            await t.test(`the grading scale whole at ${width} px`, { skip }, () => checkScaleWhole(early, site, width));
          }
        } finally {
          await early.close();
        }
      });
    }
  } finally {
    await stop();
  }
});

// The line's page where the line says it is, then `played(page, faults)`.
async function open(browser, line, address, engine, played) {
  const [program, size, how] = line;
  if (line.worker) return underWorker(browser, line, engine, played);
  if (line.link || line.fault || line.terminalFault || line.policy || line.types || line.folder)
    return onServerOfItsOwn(browser, line, played);
  const where = line.file ? `file://${join(site, "index.html")}` : address;
  const page = await browser.open(`${where}#${program}`, { ...size, touch: how === "touch", scripts: line.scripts,
                                                           reducedMotion: line.reducedMotion });
  try {
    await played(page);
  } finally {
    await page.close();
  }
}

async function play(page, line, engine, options) {
  if (line[3]?.cannot) return saysItCannotRun(page, line[3].cannot);
  if (line.install) await checkInstallable(page);
  await dialogue(page, line, options);
  if (line.terminalFault) await terminalTakesOver(page, options.faults, line.terminalFault);
  if (!line.fault && !line.held) assert.deepEqual(await page.evaluate(fetchedTwice), [], "modules fetched more than once");
  // Firefox tells of the terminal's missing script as an error of the page's; and, in about
  // one run of the updated line in ten, of a request that the worker the test replaced had
  // been answering ("A ServiceWorker intercepted the request and encountered an unexpected
  // error"), where the page shows what it must all the same.
  const missing = (error) => line.terminalFault === "missing" && error.includes("xterm.mjs");
  const replaced = (error) => line.worker === "updated" && engine === "firefox" &&
    error.includes("A ServiceWorker intercepted the request and encountered an unexpected error");
  assert.deepEqual(page.errors.filter((error) => !missing(error) && !replaced(error)), []);
}
