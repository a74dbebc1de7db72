// What the page shows against what the native program does: its bytes against the
// native program's for the same input, and its screen, midway and at the end, against a
// real terminal's (real_terminal.py: the native program on a pseudo-terminal in canonical
// mode, with echo), typed the same keys at the same prompts.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { crc32 } from "node:zlib";
import { nativeOutput, nativeProgram, root } from "./build.mjs";
import { programInput, terminalKeys } from "./keys.mjs";
import { LOADING, WRITING } from "./table.mjs";

// The lines a terminal shows for `text`: "\r" goes to the start of the line, "\n" down a
// line, "\b" back one place, and the rest is written over what is there. No line ends in
// spaces, and the empty lines at the end are left out.
function render(text) {
  const lines = [];
  let column = 0;
  for (const segment of text.split("\n")) {
    const row = [];
    for (const c of segment) {
      if (c === "\r") column = 0;
      else if (c === "\b") column = Math.max(0, column - 1);
      else {
        while (row.length < column) row.push(" ");
        row[column++] = c;
      }
    }
    lines.push(row.join("").trimEnd());
  }
  while (lines.at(-1) === "") lines.pop();
  return lines;
}

// The page's screen, as lines, and whether lines have left the top of the terminal.
export function screen() {
  const lines = window.suite.screen().split("\n").map((line) => line.trimEnd());
  while (lines.at(-1) === "") lines.pop();
  return { lines, cut: window.suite.scrolledOff() };
}

// Whether `shown` and `wanted` ({lines, cut}, cut when lines have gone from the top, the
// first maybe in part) agree on the lines both hold.
export function agree(shown, wanted) {
  const a = shown.cut ? shown.lines.slice(1) : shown.lines;
  const b = wanted.cut ? wanted.lines.slice(1) : wanted.lines;
  if (!shown.cut && !wanted.cut) return a.length === b.length && a.every((line, i) => line === b[i]);
  const n = shown.cut && wanted.cut ? Math.min(a.length, b.length) : shown.cut ? a.length : b.length;
  if (n > a.length || n > b.length || n === 0) return false;
  return a.slice(-n).every((line, i) => line === b[b.length - n + i]);
}

// The page's screen is the real terminal's. Keys typed while a program writes are echoed
// where its output has got to, on a real terminal too, which never reads them: their echo
// is taken out of the page's screen once, wherever it fell, before comparing.
function assertSameScreen(shown, wanted, where, typedAhead) {
  const candidates = [shown];
  if (typedAhead) {
    const text = shown.lines.join("\n");
    for (let at = text.indexOf(typedAhead); at >= 0; at = text.indexOf(typedAhead, at + 1))
      candidates.push({ lines: (text.slice(0, at) + text.slice(at + typedAhead.length)).split("\n"), cut: shown.cut });
  }
  if (candidates.some((candidate) => agree(candidate, wanted))) return;
  const a = shown.lines.slice(-12).map((line) => `  | ${line.slice(-100)}`).join("\n");
  const b = wanted.lines.slice(-12).map((line) => `  | ${line.slice(-100)}`).join("\n");
  assert.fail(`${where}, the page's screen differs from a real terminal's.\nThe page ends:\n${a}\nA terminal ends:\n${b}`);
}

// The native program on a real terminal, typed `steps` ([prompt or null, keys, bytes]).
function onRealTerminal(program, steps) {
  const found = JSON.parse(execFileSync("python3", [join(root, "web", "harness", "real_terminal.py"), nativeProgram(program)],
                                        { input: JSON.stringify(steps), maxBuffer: 1 << 28 }));
  const text = (base64) => Buffer.from(base64, "base64").toString("latin1");
  return { ...found, head: text(found.head), tail: text(found.tail) };
}

// What a terminal shows once the program has written its first `count` bytes after the
// terminal's first `from` bytes, and then "^C": the terminal ends each line with "\r\n".
function stoppedAt(output, from, count) {
  let at = from;
  for (let written = 0; written < count && at < output.length; ++at)
    if (!(output[at] === "\r" && output[at + 1] === "\n")) ++written;
  return `${output.slice(0, at)}^C`;
}

// What the page shows is what the native program writes for the same keys: all of it, or
// for a stopped program what it wrote until then.
export async function compareBytes(page, run, stopped, written) {
  const input = programInput(terminalKeys(run.typed));
  const expected = nativeOutput(run.program, input, stopped ? written + 1 : undefined);
  if (written > 8 << 20) {
    // Past the bytes the page keeps, only their count and CRC-32: for a stopped program,
    // of what the native one wrote up to there.
    const upTo = stopped ? expected.subarray(0, written) : expected;
    assert.deepEqual(await page.evaluate(() => window.suite.digest()), { count: upTo.length, crc32: crc32(upTo) },
                     "the page's length or CRC-32 differs from the native program's");
    return;
  }
  const shown = Buffer.from(await page.evaluate(() => {
    const bytes = window.suite.output();
    let text = "";
    for (let at = 0; at < bytes.length; at += 8192)
      text += String.fromCharCode(...bytes.subarray(at, at + 8192));
    return btoa(text);
  }), "base64");
  if (stopped) assert.ok(expected.subarray(0, shown.length).equals(shown), "the page's bytes differ");
  else assert.equal(shown.toString("latin1"), expected.toString("latin1"), "the page's bytes differ");
}

// The page's screen, midway and at the end, against the native program's on a real
// terminal, typed the same keys at the same prompts.
export function compareScreens(run, { shownMidway, shownAtEnd, middle, typedAhead, written }) {
  const steps = [];
  let stopsWriting = false;
  for (const [prompt, keys] of run.steps) {
    if (prompt === LOADING) steps.push([run.promptAhead ?? null, terminalKeys(keys), 0]); // at once, or at that prompt
    else if (prompt !== WRITING) steps.push([prompt, terminalKeys(keys), 0]);
    else if (keys.includes("\x03")) {
      // Stopped while it writes, after a count that a real terminal will have passed.
      steps.push([null, "\x03", 2 * written + (1 << 16)]);
      stopsWriting = true;
    }
  }
  const real = onRealTerminal(run.program, steps);
  const before = (mark) => real.head.slice(0, mark);
  if (shownMidway) {
    const step = run.steps.slice(0, middle).filter(([prompt, keys]) => prompt !== WRITING || keys.includes("\x03")).length;
    assertSameScreen(shownMidway, { lines: render(before(real.marks[step])), cut: false },
                     `At ${JSON.stringify(run.steps[middle][0])}`);
  }
  let wanted;
  if (stopsWriting) {
    // What the program wrote before its prompt, on the terminal, then the rest of it.
    const promptMark = real.marks.at(-2);
    const shownBefore = real.head.slice(0, promptMark).replaceAll("\r\n", "\n").length;
    const echoEnd = real.head.indexOf("\n", promptMark) + 1;
    wanted = { lines: render(stoppedAt(real.head, echoEnd, written - shownBefore)), cut: false };
  } else {
    wanted = { lines: render(real.tail), cut: real.length > real.tail.length };
  }
  assertSameScreen(shownAtEnd, wanted, "At the end", typedAhead);
}
