// What a screen reader is given: the announcement at each turn, word for word (the
// program's lines, with a pause after each and the count of those left out first, then the
// status, and nothing else) in a polite live region; the dialogue as text, which holds the
// terminal's lines and is no live region; the first turn, which the page came with, given
// once as the page's text; and axe's audit of the page against WCAG 2.0 to 2.2, A and AA.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { root } from "./build.mjs";
import { restarts, tokens } from "./keys.mjs";
import { agree } from "./screens.mjs";
import { bare, checkTurn } from "./turns.mjs";

// At a prompt of `program`: the announcement ends with the prompt and the status, and,
// where the step before answered one question (`whole`), is word for word what the program
// wrote since its bytes numbered `from`.
export async function checkAnnouncement(page, program, prompt, { from, whole }) {
  const status = `${program} is waiting for your answer.`;
  const where = JSON.stringify(prompt);
  // A first question is said a moment after the page has loaded (announcement.js).
  await page.waitFor((text) => document.getElementById("announcement").textContent.endsWith(text), status, 5000,
                     `nothing is announced at ${where}`);
  const said = await page.evaluate(announced);
  assert.equal(said.live, "polite", `the announcement's region is no polite live region at ${where}`);
  assert.equal(said.status, status, `the status at ${where}`);
  if (whole) {
    const wrote = await page.evaluate((at) => new TextDecoder().decode(window.suite.output().subarray(at)), from);
    checkTurn(said.lines, wrote, status, `The announcement at ${where}`);
    assert.deepEqual(said.lines, saidOfTurn(wrote, status), `the announcement at ${where}, word for word`);
  }
  assert.ok(bare(said.lines.join(" ")).endsWith(`${bare(prompt)} ${status}`) ||
            bare(said.lines.join(" ")).endsWith(`${bare(prompt)}. ${status}`),
            `the announcement at ${where} does not end with it and the status`);
}

// At the end of `program`'s run: the last announcement ends with the status, which says how
// it ended, and is short enough to hear.
export async function checkLastAnnouncement(page, program, stopped) {
  const said = await page.evaluate(announced);
  assert.match(said.status, new RegExp(`^${program} ${stopped ? "was stopped" : "has finished \\(exit status 0\\)"}`));
  assert.equal(said.lines.at(-1), said.status, "the last announcement does not end with the status");
  assert.ok(said.lines.length <= 32 && said.lines.every((line) => line.length <= 250),
            `the last announcement is ${said.lines.length} lines, the longest ${Math.max(...said.lines.map((l) => l.length))} characters`);
}

// What the page is to say at a turn, given what the program wrote since it last waited:
// its lines that hold more than white space, trimmed, each cut to 200 characters with a word
// of how many more there were, the last 30 of them after the count of those left out; a
// stop after each that ends in none, for the pause between lines; then the status. Nothing
// else: not the answer typed, which the screen reader has echoed.
export function saidOfTurn(wrote, status) {
  const lines = wrote.split("\n").map((line) => {
    const kept = line.slice(0, 200).trim();
    return line.length > 200 ? `${kept} (and ${line.length - 200} more characters)` : kept;
  }).filter((line) => line !== "").map((line) => (/[.:;,!?]$/.test(line) ? line : `${line}.`));
  const leftOut = Math.max(0, lines.length - 30);
  return [...(leftOut > 0 ? [`(${leftOut} earlier lines left out.)`] : []), ...lines.slice(leftOut), status];
}

// The lines last announced, and the status line; run in the page.
function announced() {
  const region = document.getElementById("announcement");
  return { lines: region.textContent.split("\n"), status: document.getElementById("state").textContent,
           live: region.getAttribute("aria-live") };
}

// Whether the step before `step` answered one question: a line and its Enter, and no more.
export function oneTurn(steps, step) {
  if (step === 0) return true;
  const [prompt, keys] = [steps[step - 2], steps[step - 1]];
  const found = tokens(keys);
  return typeof prompt === "string" && found.filter((t) => ["\n", "⏎", "\x04"].includes(t.key)).length === 1 &&
    ["\n", "⏎"].includes(found.at(-1).key) && !found.some((t) => t.paste !== undefined || t.resize || restarts(t));
}

// The lines of the log, and what it says it left out; run in the page.
function logged() {
  const log = document.getElementById("log");
  const lines = [...log.children].slice(1).map((line) => line.textContent);
  while (lines.at(-1) === "") lines.pop();
  return { lines, note: log.firstElementChild.textContent };
}

const LOG_NAME = "The dialogue as text";

// The log holds the lines the terminal shows, its last ones if it left some out, which it
// says; and in Chromium the accessibility tree holds it, in a region of its name under its
// heading, and no live region: a screen reader would take its lines for announcements.
export async function compareLog(page, shown) {
  const log = await page.evaluate(logged);
  const cut = log.note !== "";
  assert.ok(log.lines.length <= 300, `the log holds ${log.lines.length} lines`);
  if (cut) assert.match(log.note, /^\(\d+ earlier lines left out\)$/);
  if (!agree({ lines: log.lines, cut }, shown)) {
    const from = Math.max(0, log.lines.findIndex((line, at) => line !== shown.lines[at]) - 2);
    assert.fail(`the log differs from the terminal.\nThe log, from its line ${from + 1}:\n${log.lines.slice(from, from + 8).join("\n")}\n` +
                `The terminal:\n${shown.lines.slice(from, from + 8).join("\n")}`);
  }
  const tree = await page.accessibilityTree();
  if (tree === null) return;
  const node = tree.find((n) => n.role?.value === "region" && n.name?.value === LOG_NAME);
  assert.ok(node, `no region named ${JSON.stringify(LOG_NAME)} in the accessibility tree`);
  const byId = new Map(tree.map((n) => [n.nodeId, n]));
  const texts = [];
  const live = [];
  const walk = (n) => {
    if (n.role?.value === "StaticText") texts.push(n.name?.value ?? "");
    if (n.properties?.some((p) => p.name === "live")) live.push(n.role?.value);
    for (const id of n.childIds ?? []) if (byId.has(id)) walk(byId.get(id));
  };
  walk(node);
  assert.deepEqual(texts.map(bare), [LOG_NAME, log.note, ...log.lines].map(bare).filter((text) => text !== ""),
                   "the log's text in the accessibility tree");
  assert.deepEqual(live, [], "live nodes in the log");
}

// A line of the turn that the page comes with (gradepoint's).
export const FIRST_TURN_LINE = "This program only for running curriculum in 'QUARVEL university'";

// At the first question of the turn that the page came with, the whole accessibility tree
// (Chromium's) holds its text twice: as the dialogue as text, and in the announcement, a
// live region, polite; nowhere else, where a screen reader would read it as the page's
// text and say it again. Before the program has asked (`asked` false), nowhere.
export async function checkFirstTurnOnce(page, line, asked = true) {
  const tree = await page.accessibilityTree();
  if (tree === null) return;
  const byId = new Map(tree.map((n) => [n.nodeId, n]));
  const found = [];
  const walk = (n, where) => {
    const live = n.properties?.find((p) => p.name === "live")?.value.value;
    if (live) where = `a live region (${live})`;
    else if (n.role?.value === "region" && n.name?.value === LOG_NAME) where = "the dialogue as text";
    if (n.role?.value === "StaticText" && (n.name?.value ?? "").includes(line)) found.push(where);
    for (const id of n.childIds ?? []) if (byId.has(id)) walk(byId.get(id), where);
  };
  walk(tree.find((n) => !n.parentId), "the page");
  assert.deepEqual(found.sort(), asked ? ["a live region (polite)", "the dialogue as text"] : [],
                   `where the accessibility tree holds ${JSON.stringify(line)} of the first turn${asked ? "" : " before it is asked"}`);
}

const AXE = readFileSync(join(root, "web", "node_modules", "axe-core", "axe.min.js"), "utf8");
const WCAG = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"];

// axe finds no violation of WCAG 2.0 to 2.2, A and AA.
export async function audit(page, where) {
  if (!(await page.evaluate(() => window.axe !== undefined))) await page.addScript(AXE);
  const violations = await page.evaluate((tags) => window.axe.run(document, { runOnly: { type: "tag", values: tags } })
    .then((found) => found.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`)), WCAG);
  assert.deepEqual(violations, [], `axe ${where}`);
}
