// The page with a real screen reader: Orca, on a desktop of its own (desktop.mjs), over the
// page in Firefox and in Chromium. Each dialogue of the table is typed as real key events
// into the page as it loads, with the focus where the page puts it and no click, each answer
// once Orca has said all it had to and the speaker has fallen silent. At every turn, what
// Orca said since the answer before:
// - holds each line the program wrote since it last waited, in order, and the prompt once;
// - holds the status once, after them;
// and at the end the program's bytes in the page equal the native program's for the same
// answers, so that every key reached it. What Orca said is left in web/test-output/.
//
//   node --test web/harness/screen_reader.mjs        (ENGINES=firefox for one of them)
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
// address, as a new visitor opens it), and the answers, each typed and then Enter.
const DIALOGUES = [
  ["gradepoint", "", ["4", "2", "4", "3.75", "3.5", "3.25", "3", "2.75"]],
  ["arithloop", "#arithloop", ["2", "7", "3", "+", "-7", "2", "%"]],
  ["lettertri", "#lettertri", ["6"]],
];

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

async function dialogue(desktop, browser, address, [program, fragment, answers], engine, t) {
  let mark = desktop.mark();
  const page = await browser.open(`${address}${fragment}`, { width: 1280, height: 800 });
  const turns = [];
  try {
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
      from = now.count;
      if (last) break;
      mark = desktop.mark();
      await desktop.type(`${answers[turn]}\n`);
    }
    const expected = nativeOutput(program, answers.map((answer) => `${answer}\n`).join(""));
    const shown = await page.evaluate(() => new TextDecoder().decode(window.suite.output()));
    assert.equal(shown, expected.toString(), `${program}: the page's bytes differ from the native program's`);
  } finally {
    await page.close();
    report(t, engine, program, turns);
  }
}

// What Orca said at each turn, in web/test-output/, and for gradepoint at the first turn, one
// in the middle and the last in the test's own output.
function report(t, engine, program, turns) {
  const shown = turns.map(({ typed, heard }) =>
    `${typed === null ? "(the page loads)" : `typed ${JSON.stringify(typed)}, Enter`}\n` +
    heard.map((u) => `  | ${u.replaceAll("\n", "\n  | ")}`).join("\n"));
  writeFileSync(join(root, "web", "test-output", `orca-${engine}-${program}.txt`), `${shown.join("\n")}\n`);
  if (program !== "gradepoint") return;
  for (const at of new Set([0, Math.floor(turns.length / 2), turns.length - 1]))
    if (turns[at]) t.diagnostic(`${engine}, ${shown[at].replaceAll("\n", " ")}`);
}

const engines = (process.env.ENGINES ?? "firefox,chromium").split(",");

test("Orca over the page", async (t) => {
  build([...new Set(DIALOGUES.map(([name]) => name))]);
  mkdirSync(join(root, "web", "test-output"), { recursive: true });
  const { stop, address } = await serve(site);
  const desktop = await startDesktop();
  try {
    for (const engine of engines) {
      await t.test(engine, async (t) => {
        const browser = await launch(engine, desktop);
        t.diagnostic(`${engine}: ${browser.version}, ${desktop.orca}`);
        try {
          for (const line of DIALOGUES) await t.test(line[0], (t) => dialogue(desktop, browser, address, line, engine, t));
        } finally {
          await browser.close();
        }
      });
    }
  } finally {
    await desktop.stop();
    await stop();
  }
});
