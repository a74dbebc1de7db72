// The page with a real screen reader: Orca, on a desktop of its own (desktop.mjs), over the
// page in Firefox and in Chromium. Each dialogue of the table is typed as real key events
// into the page as it loads, with the focus where the page puts it and no click, each answer
// once Orca has said all it had to and the speaker has fallen silent. The page is opened as a
// learner opens it: the browser sent to its address, the address typed, a link followed, a
// reload, a link into a new tab; and on some lines its app.js is held back a while, so that
// the page gives the terminal the focus before it has loaded, whatever the machine's speed
// (the others load as fast as the machine does). Each line has a browser of its own, new.
// At every turn, what Orca said since the answer before (at the first, since the page was
// asked for):
// - holds each line the program wrote since it last waited, in order, and the prompt once;
// - holds the status once, after them;
// - at the first, names the terminal once;
// and at the end the program's bytes in the page equal the native program's for the same
// answers, so that every key reached it. What Orca said is left in web/test-output/.
//
//   node --test web/harness/screen_reader.mjs        (ENGINES=firefox for one of them,
//                                                     WAYS=reload,link for those lines,
//                                                     ORCA_DEBUG=FILE for Orca's debug log)
//
// It needs the packages that desktop.mjs names, and fails naming those missing.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { build, nativeOutput, root, site } from "./build.mjs";
import { startDesktop, until } from "./desktop.mjs";
import { launch } from "./engines.mjs";
import { serve } from "./serve.mjs";
import { checkTurn } from "./turns.mjs";

// A dialogue a line: the program, where the page is opened (gradepoint at the site's own
// address, as a new visitor opens it), how (WAYS), how long its app.js is held back (ms),
// and the answers, each typed and then Enter.
const GRADEPOINT = ["4", "2", "4", "3.75", "3.5", "3.25", "3", "2.75"];
const DIALOGUES = [
  ["gradepoint", "", "started", 0, GRADEPOINT],
  ["arithloop", "#arithloop", "started", 0, ["2", "7", "3", "+", "-7", "2", "%"]],
  ["lettertri", "#lettertri", "started", 1500, ["6"]],
  ["signtest", "#signtest", "typed", 1500, ["-5"]],
  ["sqrtloop", "#sqrtloop", "typed", 0, ["2", "16", "2"]],
  ["gradepoint", "", "link", 0, GRADEPOINT],
  ["lettertri", "#lettertri", "link", 1500, ["4"]],
  ["gradepoint", "", "reload", 0, GRADEPOINT],
  ["durasplit", "#durasplit", "newTab", 1500, ["400"]],
  ["signtest", "#signtest", "newTab", 0, ["0"]],
];

const WINDOW = { width: 1280, height: 800 };

// How a learner opens the page at `url`: each calls `go()` as the page is asked for, and
// returns it with Orca's mark from just before, so that all it said of the load counts. A
// page of another site is opened first where the way needs one, and heard to its end.
const WAYS = {
  // The browser sent to the address, as one started on it.
  async started(browser, desktop, url, go) {
    const mark = desktop.mark();
    go();
    return { mark, page: await browser.open(url, WINDOW) };
  },
  // The address typed into the address bar of a tab with another page, and Enter.
  async typed(browser, desktop, url, go) {
    const page = await otherPage(browser, desktop, url, "same");
    await desktop.press("ctrl+l");
    await desktop.type(url);
    await desktop.press("Delete"); // what the browser would complete it to
    return { mark: await asking(desktop, go, "Return"), page };
  },
  // A course page's link, reached by Orca's key for the next link (K), and Enter.
  async link(browser, desktop, url, go) {
    const page = await otherPage(browser, desktop, url, "same");
    return { mark: await following(desktop, go), page };
  },
  // The page loaded again (F5) once it has asked its first question.
  async reload(browser, desktop, url, go) {
    const page = await browser.open(url, WINDOW);
    await page.waitFor(() => window.suite?.state === "waiting", null, TURN_MS, "the page does not ask its first question");
    await desktop.quiet();
    return { mark: await asking(desktop, go, "F5"), page };
  },
  // A course page's link that opens a new tab, reached by K, and Enter.
  async newTab(browser, desktop, url, go) {
    await otherPage(browser, desktop, url, "new");
    const mark = await following(desktop, go);
    return { mark, page: await browser.opened(url) };
  },
};

// A course page's link to `url`, heard to its end.
async function otherPage(browser, desktop, url, tab) {
  const mark = desktop.mark();
  const page = await browser.open(`${new URL(url).origin}/.link?to=${encodeURIComponent(url)}&tab=${tab}`, WINDOW);
  await until(() => desktop.said(mark).some((u) => u.includes("Finished loading A course")), TURN_MS,
              "Orca does not say that the course page has loaded");
  await desktop.quiet();
  return page;
}

// Orca's mark from just before `key`, which asks for the page, is pressed.
async function asking(desktop, go, key) {
  const mark = desktop.mark();
  go();
  await desktop.press(key);
  return mark;
}

// The course page's link followed: Orca's K to it, and Enter.
async function following(desktop, go) {
  await desktop.press("k");
  await desktop.quiet();
  return asking(desktop, go, "Return");
}

// Holds back the page's app.js for `ms` from now.
function holdBack(faults, ms) {
  if (ms === 0) return;
  faults["/app.js"] = "held";
  setTimeout(() => delete faults["/app.js"], ms);
}

const TURN_MS = 30000; // the longest a turn may take to be said: the grading scale, at speed

// What the page's program has written since byte `from`, and its state; run in the page.
function progress(from) {
  return { wrote: new TextDecoder().decode(window.suite.output().subarray(from)),
           count: window.suite.digest().count, state: window.suite.state };
}

// The status the page gives at a turn.
const statusOf = (program, state) =>
  state === "finished" ? `${program} has finished (exit status 0).` : `${program} is waiting for your answer.`;

// Waits until Orca has said `status` since `mark` and then fallen quiet.
async function turnHeard(desktop, mark, status, where) {
  await until(() => desktop.said(mark).some((u) => u.includes(status)), TURN_MS,
              () => `${where}: the status was not heard within ${TURN_MS / 1000} s.\nOrca said:\n` +
                    desktop.said(mark).map((u) => `  | ${u}`).join("\n"));
  await desktop.quiet();
}

async function dialogue(desktop, browser, faults, address, [program, fragment, way, held, answers], engine, t) {
  const url = `${address}${fragment}`;
  const turns = [];
  try {
    let { mark, page } = await WAYS[way](browser, desktop, url, () => holdBack(faults, held));
    let from = 0;
    for (let turn = 0; turn <= answers.length; ++turn) {
      const where = turn === 0 ? `${program}, at its first question` : `${program}, after ${JSON.stringify(answers[turn - 1])}`;
      const last = turn === answers.length;
      const status = statusOf(program, last ? "finished" : "waiting");
      await turnHeard(desktop, mark, status, where);
      const heard = desktop.said(mark);
      const now = await page.evaluate(progress, from);
      assert.equal(now.state, last ? "finished" : "waiting", `${where}: the program's state`);
      turns.push({ typed: turn === 0 ? null : answers[turn - 1], heard });
      checkTurn(heard, now.wrote, status, where);
      if (turn === 0) checkNamedOnce(heard, where);
      from = now.count;
      if (last) break;
      mark = desktop.mark();
      await desktop.type(`${answers[turn]}\n`);
    }
    const expected = nativeOutput(program, answers.map((answer) => `${answer}\n`).join(""));
    const shown = await page.evaluate(() => new TextDecoder().decode(window.suite.output()));
    assert.equal(shown, expected.toString(), `${program}: the page's bytes differ from the native program's`);
  } finally {
    report(t, engine, `${program}-${way}`, turns);
  }
}

// The terminal's field is named once as the page comes, however the page is opened: the
// keys pass from the plain view's field to the terminal's without a second name.
const TERMINAL = "Terminal input";
function checkNamedOnce(heard, where) {
  const named = heard.join("\n").split(TERMINAL).length - 1;
  assert.equal(named, 1, `${where}: Orca names the terminal ${named} times.\nOrca said:\n` +
               heard.map((u) => `  | ${u}`).join("\n"));
}

// What Orca said at each turn, in web/test-output/, and for gradepoint at the first turn, one
// in the middle and the last in the test's own output.
function report(t, engine, line, turns) {
  const shown = turns.map(({ typed, heard }) =>
    `${typed === null ? "(the page loads)" : `typed ${JSON.stringify(typed)}, Enter`}\n` +
    heard.map((u) => `  | ${u.replaceAll("\n", "\n  | ")}`).join("\n"));
  writeFileSync(join(root, "web", "test-output", `orca-${engine}-${line}.txt`), `${shown.join("\n")}\n`);
  if (line !== "gradepoint-started") return;
  for (const at of new Set([0, Math.floor(turns.length / 2), turns.length - 1]))
    if (turns[at]) t.diagnostic(`${engine}, ${shown[at].replaceAll("\n", " ")}`);
}

const engines = (process.env.ENGINES ?? "firefox,chromium").split(",");
const ways = process.env.WAYS?.split(",") ?? Object.keys(WAYS);

test("Orca over the page", async (t) => {
  build([...new Set(DIALOGUES.map(([name]) => name))]);
  mkdirSync(join(root, "web", "test-output"), { recursive: true });
  const faults = {};
  const { stop, address } = await serve(site, { faults });
  const desktop = await startDesktop();
  try {
    for (const engine of engines) {
      await t.test(engine, async (t) => {
        for (const line of DIALOGUES.filter(([, , way]) => ways.includes(way))) {
          const [program, , way, held] = line;
          await t.test(`${program}, ${way}${held ? `, app.js held ${held} ms` : ""}`, async (t) => {
            const browser = await launch(engine, desktop);
            if (line === DIALOGUES[0]) t.diagnostic(`${engine}: ${browser.version}, ${desktop.orca}`);
            try {
              await dialogue(desktop, browser, faults, address, line, engine, t);
            } finally {
              await browser.close();
            }
          });
        }
      });
    }
  } finally {
    await desktop.stop();
    await stop();
  }
});
