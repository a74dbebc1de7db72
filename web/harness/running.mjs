// The status says what the program does. While a program writes on after an answer, without
// asking, the status says in a moment that it runs, and a screen reader hears it once; a
// program that asks again at once leaves the status as it was, so that it does not flicker
// at each answer of a quick dialogue.
import assert from "node:assert/strict";
import { pause } from "./waits.mjs";

// The page says that a program runs no sooner than this after an answer (app.js says 1 s).
const AFTER_AN_ANSWER_MS = 900;

// Run in the page, as the line begins: the status line's texts and the announcements, as they
// change, and when an answer was sent (Enter, or the typing field's button).
export function watchStatus() {
  const seen = (window.statusSeen = { changes: [], answers: [], said: [] });
  const state = document.getElementById("state");
  const region = document.getElementById("announcement");
  new MutationObserver(() => seen.changes.push({ at: performance.now(), text: state.textContent }))
    .observe(state, { childList: true, characterData: true, subtree: true });
  new MutationObserver(() => seen.said.push(region.textContent))
    .observe(region, { childList: true, characterData: true, subtree: true });
  const answered = () => seen.answers.push(performance.now());
  document.addEventListener("keydown", (event) => event.key === "Enter" && answered(), true);
  document.addEventListener("submit", answered, true);
}

// `program` writes on after an answer: the status says that it runs, unless it has ended by
// then, and a screen reader hears that once.
export async function checkSaysItRuns(page, program) {
  const text = `${program} is running.`;
  await page.waitFor((wanted) => window.suite.state === "finished" || document.getElementById("state").textContent === wanted,
                     text, 10000, `the status does not say that ${program} runs, while it writes`);
  if (await page.evaluate(() => window.suite.state === "finished")) return; // it ended within the moment
  await pause(1500); // as long again: no second word of it
  const said = await page.evaluate((wanted) => window.statusSeen.said.filter((words) => words.endsWith(wanted)).length, text);
  assert.equal(said, 1, `how many times a screen reader is told that ${program} runs, while it writes`);
}

// No status said that the program ran sooner after an answer than the page waits to say so.
export async function checkNoFlicker(page) {
  const { changes, answers } = await page.evaluate(() => window.statusSeen);
  for (const [at, change] of changes.entries()) {
    if (!change.text.endsWith(" is running.") || !changes[at - 1]?.text.endsWith(" is waiting for your answer.")) continue;
    const answered = answers.filter((time) => time <= change.at).at(-1);
    if (answered === undefined) continue;
    assert.ok(change.at - answered >= AFTER_AN_ANSWER_MS,
              `"${change.text}" ${Math.round(change.at - answered)} ms after an answer: the status flickers`);
  }
}
