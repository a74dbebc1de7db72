// Plays a line of the table in a page: each answer typed once its prompt is on the screen,
// with the checks of every prompt (view.mjs, speech.mjs) on the way, and at the end the
// page's bytes, screen, dialogue as text and memory against what they must be, what it
// copies and prints where the line says, and no violation of its policy on the way.
import assert from "node:assert/strict";
import { join } from "node:path";
import { root } from "./build.mjs";
import { checkCopyAll, spyOnCopies } from "./copy.mjs";
import { press, restarts, runsOf, tokens } from "./keys.mjs";
import { checkLoadingWordFrames, endedWithNothing, firstWords, mend, typedWhileLoading, watchLoadingWord, watchLoads,
         whileLoading } from "./network.mjs";
import { compareBytes, compareScreens, screen } from "./screens.mjs";
import { FIRST_TURN_LINE, audit, checkAnnouncement, checkFirstTurnOnce, checkLastAnnouncement, compareLog, oneTurn } from "./speech.mjs";
import { checkPrinted } from "./print.mjs";
import { checkForcedColours, checkMinimumFont } from "./reader.mjs";
import { ENDED, LOADING, PROGRAMS, RUN_AGAIN, WRITING } from "./table.mjs";
import { checkInView, checkLooks, controls, cursorBlinks, expectFocus, fontSize, shows, tabFromTheTop } from "./view.mjs";
import { checkNoFlicker, checkSaysItRuns, watchStatus } from "./running.mjs";
import { checkNoViolations, watchViolations } from "./violations.mjs";
import { pause } from "./waits.mjs";

const shots = join(root, "web", "test-output");

const count = (page) => page.evaluate(() => window.suite.digest().count);

// `faults`: the paths that its server holds back or fails to give, which the dialogue
// mends (see paced and failing in table.mjs).
// `fontsAtLoad`: the terminal's font size at the start of each line, by its window's width.
// `shot`: the name of the screenshot taken midway, or null.
// `looks`: the name of the screenshot where the focus ring and the chosen program are looked
// at, on a line marked so, at its first prompt.
// `printed`: the name of the PDF that the page is printed to at the end, on a line marked so.
// `forced`: the start of the names of the screenshots where forced colours are looked at, on a
// line with them.
export async function dialogue(page, line, { faults = {}, fontsAtLoad, shot, looks, printed, forced }) {
  const [, size, how, ...steps] = line;
  const runs = runsOf(line).map((run) => ({ ...run, typed: "" }));
  const last = runs.at(-1);
  const prompts = last.steps.flatMap(([prompt], step) => (typeof prompt === "string" ? [step] : []));
  // Where the dialogue is: the run, the step in it, and what was seen on the way.
  const at = { run: 0, inRun: 0, answered: 0, typedAhead: "", shownMidway: null, cursorSeen: false,
               middle: prompts[Math.floor(prompts.length / 2)] };
  const heldAtStart = await begin(page, size, how, fontsAtLoad);
  for (let step = 0; step < steps.length; step += 2) {
    const prompt = steps[step];
    let keys = steps[step + 1];
    const program = runs[at.run].program;
    if (prompt === WRITING) {
      if (await typedWhileWriting(page, keys, runs[at.run], at)) continue;
    } else if (prompt === LOADING) {
      // The page comes with the first program's first turn.
      at.turnWhileLoading = await whileLoading(page, program, at.run === 0 && at.inRun === 0 && program === PROGRAMS[0]);
      // Typed under a first turn shown ahead, the keys echo after it, as typed at its prompt.
      if (at.turnWhileLoading !== null) runs[at.run].promptAhead = at.turnWhileLoading.trimEnd().split("\n").at(-1);
      // Where the program comes and writes, with the keys typed meanwhile: the frames of it.
      at.comesIn = at.turnWhileLoading === null && !tokens(keys).some((t) => t.key === "\x03" || restarts(t));
      if (at.comesIn) await page.evaluate(watchLoadingWord, firstWords(program));
    } else if (prompt === ENDED) {
      keys = await typedAfterTheEnd(page, program, keys);
    } else if (prompt.status) {
      await endedWithNothing(page, program, prompt.status);
      mend(faults); // before Run again
    } else {
      await atPrompt(page, line, prompt, { program, whole: oneTurn(steps, step), at, last: at.run === runs.length - 1 });
      if (at.run === 0 && at.inRun === 0) {
        if (looks) await checkLooks(page, join(shots, looks));
        if (line.settings?.minimumFontSize) await checkMinimumFont(page, line.settings.minimumFontSize);
        if (forced) await checkForcedColours(page, join(shots, forced), "Grade ");
      }
    }
    if (step === 4 && shot) await page.screenshot(join(shots, shot));
    await press(page, how, keys, runs[at.run], fontsAtLoad);
    if (prompt === LOADING) {
      await typedWhileLoading(page, at.turnWhileLoading, keys);
      mend(faults); // the module comes once the keys are typed
      if (at.comesIn) await checkLoadingWordFrames(page, program);
    }
    await page.evaluate(() => window.suite.rendered()); // the echo of the keys, on screen
    ++at.inRun;
    if (tokens(keys).some(restarts)) [at.run, at.inRun] = [at.run + 1, 0];
  }
  if (line.reducedMotion) assert.ok(at.cursorSeen, "the terminal's cursor was never seen with the keys in it");
  await atEnd(page, line, last, at, heldAtStart, printed);
}

// The page has started, and the keys are where the line types them. What the page holds
// then, or null.
async function begin(page, size, how, fontsAtLoad) {
  await page.waitFor(() => window.suite && window.suite.state !== "starting", null, 20000, "the page does not start");
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("cannot-run")).display), "none",
               "the page says it cannot run");
  fontsAtLoad.set(size.width, await page.evaluate(fontSize));
  await page.evaluate(watchLoads);
  await page.evaluate(watchViolations);
  await page.evaluate(watchStatus);
  await page.evaluate(spyOnCopies);
  const heldAtStart = await page.memoryUsed();
  if (how === "touch") {
    await page.tap("#terminal"); // a touch screen, as the page learns from the first touch
    await expectFocus(page, "#line", "a tap on the terminal");
    await page.tap("#line");
    assert.ok(await page.evaluate(() => getComputedStyle(document.getElementById("typing")).display !== "none"),
              "the typing field is not shown");
  } else if (how === "tab") {
    await tabFromTheTop(page);
  } else {
    await page.click("#terminal");
  }
  return heldAtStart;
}

// The page answers while the program writes; keys typed then, which neither stop it nor
// start another, are shown at once and wait for it. Whether they were typed.
async function typedWhileWriting(page, keys, run, at) {
  await page.waitFor(() => window.suite.digest().count > 1e6, null, 30000, "no output");
  const [first, second] = [await count(page), await pause(200).then(() => count(page))];
  assert.ok(second > first, `the page does not answer while it writes (${first}, then ${second})`);
  if (!keys || tokens(keys).some((t) => t.key === "\x03" || restarts(t))) {
    await checkSaysItRuns(page, run.program);
    return false;
  }
  await page.evaluate((text) => {
    window.seen = window.suite.watch(text, 30000);
  }, keys.trim());
  await page.type(keys);
  at.typedAhead = keys;
  assert.ok(await page.evaluate(() => window.seen), "keys typed while the program writes are not shown");
  await checkSaysItRuns(page, run.program);
  run.typed += keys;
  return true;
}

// The program has ended, and the status says how to run it again; the keys typed then, up to
// an Enter (⟪enter⟫), reach no dialogue, and show nothing. The keys from that Enter on.
async function typedAfterTheEnd(page, program, keys) {
  await page.waitFor(() => window.suite.state === "finished", null, 10000, `${program} does not end`);
  await page.evaluate(() => window.suite.rendered());
  const status = await page.evaluate(() => document.getElementById("state").textContent);
  assert.ok(status.startsWith(`${program} `) && status.endsWith(` ${RUN_AGAIN}`), `the status once ${program} has ended: ${status}`);
  const shown = await page.evaluate(screen);
  const enter = keys.indexOf("⟪enter⟫");
  await page.type(keys.slice(0, enter));
  await pause(200); // as long as an echo would take, at most
  await page.evaluate(() => window.suite.rendered());
  assert.deepEqual(await page.evaluate(screen), shown, `the screen after ${JSON.stringify(keys.slice(0, enter))} typed once ${program} has ended`);
  assert.equal(await page.evaluate(() => window.suite.state), "finished", `${program}'s state after keys typed once it has ended`);
  return keys.slice(enter);
}

// The program waits at `prompt`, which is on the screen with the line being typed and the
// controls in view, the cursor blinking as it should; the controls are the program's, and
// the turn is said.
async function atPrompt(page, line, prompt, { program, whole, at, last }) {
  const where = JSON.stringify(prompt);
  await page.waitFor(shows, prompt, 10000, `${where} is not on the screen`);
  await checkInView(page, line[2], `at ${where}`);
  const blinks = await page.evaluate(cursorBlinks);
  if (blinks !== null) {
    assert.equal(blinks, !line.reducedMotion, `whether the cursor blinks at ${where}`);
    at.cursorSeen = true;
  }
  assert.deepEqual(await page.evaluate(controls), { program, state: "waiting", runAgain: false, endInput: true, stop: true },
                   `the controls at ${where}`);
  await checkAnnouncement(page, program, prompt, { from: at.answered, whole });
  at.answered = await count(page);
  if (last && at.inRun === at.middle) at.shownMidway = await page.evaluate(screen);
  if (line.audit && at.run === 0 && at.inRun === 0) await audit(page, `at ${where}`);
  if (program === "gradepoint" && at.run === 0 && at.inRun === 0) await checkFirstTurnOnce(page, FIRST_TURN_LINE);
}

// The last run has ended, said as it ended, with the controls to run it again, and nothing
// written after a Stop; the page's bytes, screen and dialogue as text are the native
// program's, and, in Chromium, what the page holds grew by less than 24 MB.
async function atEnd(page, line, last, at, heldAtStart, printed) {
  const stopped = last.typed.includes("\x03");
  await page.waitFor(() => window.suite.state === "finished", null, 300000, "the program does not end");
  await page.evaluate(() => window.suite.rendered());
  await checkLastAnnouncement(page, last.program, stopped);
  assert.deepEqual(await page.evaluate(controls), { program: last.program, state: "finished", runAgain: true,
                                                   endInput: false, stop: false }, "the controls at the end");
  if (stopped) {
    const before = await count(page);
    await pause(300);
    assert.equal(await count(page), before, "the program writes on after Stop");
  }
  const shownAtEnd = await page.evaluate(screen);
  const written = await count(page);
  await compareLog(page, shownAtEnd);
  if (line.audit) await audit(page, "at the end");
  if (line.copyAll) await checkCopyAll(page, line[2], shownAtEnd);
  if (printed) await checkPrinted(page, printed, shownAtEnd, await page.evaluate(() => document.getElementById("state").textContent));
  await checkNoViolations(page);
  await checkNoFlicker(page);
  await compareBytes(page, last, stopped, written);
  compareScreens(last, { shownMidway: at.shownMidway, shownAtEnd, middle: at.middle, typedAhead: at.typedAhead, written });
  // The page keeps 8 MiB of the output for this test, 1 MiB to draw again and 256 KiB of
  // the dialogue as text; the rest of a 200 MB output must be gone.
  const heldAtEnd = await page.memoryUsed();
  if (heldAtStart !== null) {
    assert.ok(heldAtEnd - heldAtStart < 24 << 20,
              `what the page holds grew by ${((heldAtEnd - heldAtStart) / 2 ** 20).toFixed(1)} MB`);
  }
}
