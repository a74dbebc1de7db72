// The page in the three browser engines (engines.mjs): it builds the site and the native
// programs, serves the site on 127.0.0.1, and plays every line of the table below in
// Chromium, Firefox and WebKit, each answer typed once its prompt is on the screen. For
// every line:
// - the bytes the program wrote in the page equal the native program's for the same input;
// - the page's screen, at one prompt in the middle and at the end, shows the lines that a
//   real terminal shows for the same keys (real_terminal.py: the native program on a
//   pseudo-terminal in canonical mode, with echo);
// - at every prompt, the line being typed and the controls are in the window, the status and
//   the buttons are the running program's, and after each button the keys go where they
//   went before;
// - in Chromium, what the page holds (its JS heap, the browser's objects of it and its
//   array buffers) grows by less than 24 MB from the start to the end;
// - on the lines marked offline or updated, the page runs from its service worker with its
//   server stopped, and a rebuilt site replaces the one before whole.
//
//   node --test web/harness/test.mjs                 (ENGINES=firefox,webkit for some of them)
//
// An engine that is not installed fails, naming its package. Screenshots are left in
// web/test-output/.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { crc32 } from "node:zlib";
import { build, nativeOutput, nativeProgram, root, site } from "./build.mjs";
import { launch } from "./engines.mjs";
import { serve } from "./serve.mjs";
import { bare, checkTurn } from "./turns.mjs";

const shots = join(root, "web", "test-output");

const LAPTOP = { width: 1280, height: 800 };
const WIDE = { width: 1366, height: 768 };
const PHONE = { width: 390, height: 844 };
const TURNED = { width: 844, height: 390 };
const KEYBOARD_OPEN = { width: 390, height: 460 }; // a phone with its touch keyboard up
const TABLET = { width: 820, height: 1180 };
const NARROW = { width: 320, height: 640 };
const ZOOMED = { width: 640, height: 400 }; // a laptop's window with the page zoomed to 200 %

// Stands for a prompt: two looks a moment apart see the program's output grow.
const WRITING = Symbol("writing");
// Stands for a prompt: the page says that the program loads, on the status line, on the
// terminal and, the load being slow, to a screen reader. The keys are typed while it
// loads, and then the program's module comes.
const LOADING = Symbol("loading");
// Stands for a prompt: the program has ended with `status`, having written nothing, and
// writes nothing after; then the server is mended (see failing).
const ended = (status) => ({ status });

// What a step does besides typing: a paste, a program button, Run again, another window.
const paste = (text) => `⟦${text}⟧`;
const choose = (program) => `⟪${program}⟫`;
const AGAIN = "⟪again⟫";
const resize = ({ width, height }) => `⟪${width}x${height}⟫`;
const ZOOM = "⟪zoom⟫"; // a pinch zoom to twice the size
// Tab until a button has the focus, then Enter.
const byKeyboard = (id) => `⟪key:${id}⟫`;
// Lines where axe looks at the page, while the program waits for the first answer and at
// the end.
const audited = (line) => Object.assign(line, { audit: true });
// A line played in Chromium alone, which tells what the page holds: 200 MB take Firefox and WebKit
// one to two minutes each here, and the line of lettertri 5000 checks all else it would.
const heapOnly = (line) => Object.assign(line, { engines: ["chromium"] });
// Lines on a server of their own, a new origin with a worker of its own, which answers as
// a static host does, letting the browser keep each file for an hour, and is stopped
// for good once the worker keeps the site, and the page loaded again: `updated` first
// starts it again on the site rebuilt with its page's title changed (see rebuilt()), and
// loads the page until it shows it.
const offline = (line) => Object.assign(line, { worker: "offline" });
const updated = (line) => Object.assign(line, { worker: "updated" });
// Lines on a server of their own, on a slow link (1.6 Mbit/s and 150 ms a request), which
// holds the programs' modules until the step LOADING has typed its keys.
const SLOW_LINK = { bitsPerSecond: 1.6e6, latency: 150 };
const paced = (line) => Object.assign(line, { link: SLOW_LINK, held: true });
// Lines on a server of their own that fails to give the program's module until the step
// ended(...) has passed: "missing" (404), "cut" (half of it, then the connection closed),
// "gone" (the connection closed at once).
const failing = (fault) => (line) => Object.assign(line, { fault });
// Lines on a server of their own that holds the terminal's script (xterm.js) back until the
// dialogue has ended, which the page then plays in a plain view of its own, before the
// terminal takes over with the same screen, wrapped at the same column: "held"; or that
// never gives it: "missing".
const withoutTerminal = (fault) => (line) => Object.assign(line, { terminalFault: fault });
// Lines played where the engine can pinch-zoom the page, which DevTools' page scale does
// in Chromium; Firefox and WebKit have no such thing under automation.
const pinched = (line) => Object.assign(line, { engines: ["chromium"], why: "a pinch zoom is emulated by Chromium's DevTools alone" });
// Lines on a server of their own that sends the site's files with a Content-Security-Policy
// (text, or a function of the server's address), as a careful host does; STRICT is a school's.
const STRICT = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'";
const underPolicy = (policy) => (line) => Object.assign(line, { policy });
// Lines on a server of their own that gives the programs' modules as many hosts do, as
// bytes of no type of theirs, which the page compiles itself.
const untyped = (line) => Object.assign(line, { types: { ".wasm": "application/octet-stream" } });
// Lines with JavaScript turned off, where the engine's automation can (Firefox's WebDriver
// BiDi has no command for it yet, WebKit's WebDriver none).
const scriptsOff = (line) => Object.assign(line, { scripts: false, engines: ["chromium"],
                                                   why: "only Chromium's automation can turn JavaScript off" });
// Lines on a server of their own that does not have `path`.
const without = (path) => (line) => Object.assign(line, { fault: "missing", faulty: path });
// Lines with reduced motion asked for, where the engine's automation can ask (Chromium):
// the terminal's cursor must not blink, as it must elsewhere.
const stillCursor = (line) => Object.assign(line, { reducedMotion: true, engines: ["chromium"],
                                                    why: "only Chromium's automation asks for reduced motion" });
// Lines with the site's page opened as a file.
const asFile = (line) => Object.assign(line, { file: true });
// Stands for a whole line: the page cannot run, and says so in words that begin with `why`,
// in place of the programs, whose buttons and terminal are not shown.
const cannot = (why) => ({ cannot: why });
const NO_SCRIPT = "They run with JavaScript, which this browser has turned off or this site's server refuses.";
const REFUSED = "The site's server refuses the page's own scripts (its Content-Security-Policy).";
const MISSING = "A script of the page's could not be loaded.";
const AS_FILE = "This page is a file on this computer (its address begins with file:)";
// Where the page must be installable: its manifest's icons load, at their sizes, and
// Chromium names nothing that keeps it from being installed.
const installable = (line) => Object.assign(line, { install: true });

// A dialogue a line: the program, the window, how it is typed, then each text the screen
// must end with and the keys typed then: "\n" Enter, "\b" Backspace, "\x04" Ctrl-D (the end
// of the input on an empty line, the line without its line end otherwise), "\x03" Ctrl-C,
// "←→↑↓" the arrows, "⇱" Home, "⇲" End, "⏎" the typing field's Enter button; and the steps
// above. How: "keys" at the terminal; "pointer" at the terminal, with Ctrl-D and Ctrl-C the
// End input and Stop buttons clicked with the mouse; "touch" into the typing field, with the
// buttons tapped; "tab" with the keyboard alone, from the top of the page ("\t" Tab, "⇤"
// Shift+Tab).
const DIALOGUES = [
  audited(["gradepoint", LAPTOP, "keys", "theory course :", "4\n", "lab course :", "2\n", "theory course grade point :", "4\n", "lab course grade point :", "3.75\n", "theory course grade point :", "3.5\n", "lab course grade point :", "3.25\n", "theory course grade point :", "3\n", "fourth theory course grade point", "2.75\n"]),
  ["arithloop", WIDE, "keys", "calculator :", "2\n", "first number....", "7\n", "second number....", "3\n", "operator..", "+\n", "first number....", "-7 2 %\n"],
  ["durasplit", LAPTOP, "keys", "number of the day...", "4000\b\b0\n"],
  ["factorlist", LAPTOP, "keys", "divisor number", "2\n", "limit...", "12\n", "by...Please enter your limit...", "\x04"],
  ["signtest", WIDE, "keys", "confused number...", "\b\b-5\n"], // Backspace on an empty line
  ["lettertri", LAPTOP, "keys", "targeted number....", "7\b6\n"],
  ["sqrtloop", LAPTOP, "keys", "root finding", "3\n", "number...", "2\n", "byPlease enter your number...", "-4\x04\x04"],
  ["durasplit", LAPTOP, "keys", "number of the day...", "40\x04\b00\n"], // Ctrl-D, then more
  ["arithloop", LAPTOP, "keys", "calculator :", "1\n", "first number....", "12←←⇱→⇲↑↓3\n", "second number....", "4\n", "operator..", "*\n"],
  ["arithloop", LAPTOP, "keys", "calculator :", paste("2\n7\n3\n+\n"), "first number....", "8\n", "second number....", "-2\n", "operator..", "/\n"],
  ["gradepoint", PHONE, "touch", "theory course :", "4\n", "lab course :", "2\n", "theory course grade point :", "3.9\b5\n", "lab course grade point :", "4 3.5 2.25\n", "theory course grade point :", "1e1\n", "fourth theory course grade point", "3\n"],
  ["arithloop", PHONE, "touch", "calculator :", "2⏎", "first number....", "-2147483648⏎", "second number....", "-1\n", "operator..", "/⏎", "first number....", "5\x04\x04"],
  ["signtest", TABLET, "touch", "confused number...", "0⏎"],
  audited(["factorlist", NARROW, "touch", "divisor number", "1⏎", "limit...", "6⏎"]),
  ["durasplit", ZOOMED, "keys", "number of the day...", "731\n"],
  ["factorlist", WIDE, "keys", "divisor number", "2\n", "limit...", "720\n", "by...Please enter your limit...", "6\n"], // a turn of more lines than are said
  stillCursor(["arithloop", LAPTOP, "keys", "calculator :", "1\n", "first number....", "9\n", "second number....", "4\n", "operator..", "%\n"]),
  ["signtest", LAPTOP, "tab", "confused number...", "1" + byKeyboard("stop") + byKeyboard("again"), "confused number...", "-⇤\t5\n"],
  ["sqrtloop", PHONE, "touch", "root finding", "3⏎", "number...", resize(TURNED) + "9⏎", "byPlease enter your number...", resize(KEYBOARD_OPEN) + "2⏎", "byPlease enter your number...", resize(PHONE) + "1\x04\x04"],
  ["gradepoint", LAPTOP, "keys", "theory course :", "4\n", "lab course :", resize(PHONE) + "2\n", "theory course grade point :", "4\n", "lab course grade point :", resize(LAPTOP) + "3\n", "theory course grade point :", "2 1 0 4\n"],
  ["sqrtloop", LAPTOP, "pointer", "root finding", "3\n", "number...", "16\n", "byPlease enter your number...", "2\x04\x04"],
  ["factorlist", LAPTOP, "pointer", "divisor number", "5\n", "limit...", "36\n", "by...Please enter your limit...", "\x03" + AGAIN, "divisor number", "1\n", "limit...", "28\n"],
  ["durasplit", LAPTOP, "keys", "number of the day...", choose("gradepoint") + choose("signtest"), "confused number...", "7\n"],
  ["durasplit", LAPTOP, "keys", "number of the day...", "\x03" + AGAIN, "number of the day...", resize(PHONE) + "30\n"],
  heapOnly(["lettertri", LAPTOP, "keys", "targeted number....", "20000\n", WRITING, "8\n"]),
  ["lettertri", LAPTOP, "keys", "targeted number....", "5000\n", WRITING, "8\n"],
  ["lettertri", LAPTOP, "pointer", "targeted number....", "60000\n", WRITING, "\x03"],
  ["lettertri", LAPTOP, "keys", "targeted number....", "60000\n", WRITING, choose("signtest"), "confused number...", "-9\n"],
  installable(offline(["gradepoint", PHONE, "touch", "theory course :", "4⏎", "lab course :", "2⏎", "theory course grade point :", "3.5⏎", "lab course grade point :", "4⏎", "theory course grade point :", "2.75⏎", "lab course grade point :", "3⏎", "theory course grade point :", "3.25⏎", "fourth theory course grade point", "4⏎" + choose("sqrtloop"), "root finding", "3⏎", "number...", "10⏎", "byPlease enter your number...", "\x04"])),
  updated(["factorlist", LAPTOP, "keys", "divisor number", "3\n", "limit...", "20\n", "by...Please enter your limit...", "\x04"]),
  paced(["gradepoint", PHONE, "touch", LOADING, "\x03", ended("gradepoint was stopped."), AGAIN, "theory course :", "4⏎", "lab course :", "2⏎", "theory course grade point :", "3⏎", "lab course grade point :", "4⏎", "theory course grade point :", "2.5⏎", "lab course grade point :", "3.75⏎", "theory course grade point :", "4⏎", "fourth theory course grade point", "3.25⏎"]),
  paced(["sqrtloop", LAPTOP, "keys", LOADING, "2\n9\n\x04"]), // answers and End input typed while it loads
  paced(["durasplit", LAPTOP, "pointer", LOADING, choose("gradepoint") + choose("signtest"), "confused number...", "7\n"]),
  failing("missing")(["signtest", LAPTOP, "keys", ended("signtest could not be loaded: the server answered 404 Not Found."), AGAIN, "confused number...", "-5\n"]),
  failing("cut")(["factorlist", PHONE, "touch", ended("factorlist could not be loaded: the connection broke off."), AGAIN, "divisor number", "1⏎", "limit...", "10⏎"]),
  failing("gone")(["durasplit", LAPTOP, "keys", ended("durasplit could not be loaded: the server does not answer."), byKeyboard("again"), "number of the day...", "400\n"]),
  withoutTerminal("held")(["arithloop", LAPTOP, "keys", "calculator :", "1\n", "first number....", "7\b8\n", "second number....", "-3\n", "operator..", "*\n"]),
  withoutTerminal("held")(["gradepoint", PHONE, "touch", "theory course :", "4⏎", "lab course :", "2⏎", "theory course grade point :", "4 3\n", "theory course grade point :", "\x03"]),
  withoutTerminal("missing")(["lettertri", LAPTOP, "pointer", "targeted number....", "400\n"]), // more than the plain view keeps
  withoutTerminal("held")(["gradepoint", KEYBOARD_OPEN, "touch", "theory course :", "4⏎", "lab course :", "\x03"]), // the page's first turn, longer than the box
  underPolicy(STRICT)(["gradepoint", PHONE, "touch", "theory course :", "4⏎", "lab course :", "2⏎", "theory course grade point :", "3⏎" + choose("factorlist"), "divisor number", "1⏎", "limit...", "12⏎"]),
  underPolicy(STRICT)(["arithloop", LAPTOP, "keys", "calculator :", "1\n", "first number....", "6\n", "second number....", "7\n", "operator..", "*\n"]),
  untyped(["signtest", LAPTOP, "keys", "confused number...", "7" + choose("lettertri"), "targeted number....", "4\n"]),
  scriptsOff(["gradepoint", LAPTOP, "keys", cannot(NO_SCRIPT)]),
  underPolicy("script-src 'none'")(["signtest", PHONE, "touch", cannot(NO_SCRIPT)]),
  underPolicy((address) => `default-src 'self'; script-src ${address}opening.js`)(["gradepoint", LAPTOP, "keys", cannot(REFUSED)]),
  without("/app.js")(["durasplit", LAPTOP, "keys", cannot(MISSING)]),
  asFile(["sqrtloop", LAPTOP, "keys", cannot(AS_FILE)]),
  pinched(["gradepoint", PHONE, "touch", "theory course :", ZOOM + "4⏎", "lab course :", "2⏎", "theory course grade point :", "4⏎", "lab course grade point :", resize(KEYBOARD_OPEN) + "3⏎", "theory course grade point :", resize(PHONE) + "2 1 0 4⏎"]),
];

// The keys of a step one by one, each a key or one of the steps above.
function tokens(keys) {
  return [...keys.matchAll(/⟦([^⟧]*)⟧|⟪([^⟫]*)⟫|./gsu)].map(([raw, pasted, action]) => {
    if (pasted !== undefined) return { raw, paste: pasted };
    if (action === undefined) return { raw, key: raw };
    const size = action.match(/^(\d+)x(\d+)$/);
    if (size) return { raw, resize: { width: Number(size[1]), height: Number(size[2]) } };
    if (action === "zoom") return { raw, zoom: 2 };
    if (action.startsWith("key:")) return { raw, tabTo: action.slice(4), again: action === "key:again" };
    return action === "again" ? { raw, again: true } : { raw, choose: action };
  });
}

const restarts = (token) => token.choose !== undefined || token.again;

// The runs of a dialogue, one for each start of a program: the program, and its steps.
function runsOf([program, , , ...steps]) {
  const runs = [{ program, steps: [] }];
  for (let step = 0; step < steps.length; step += 2) {
    const found = tokens(steps[step + 1]);
    const first = found.findIndex(restarts);
    const run = runs.at(-1);
    run.steps.push([steps[step], found.slice(0, first < 0 ? found.length : first).map((t) => t.raw).join("")]);
    if (first >= 0) runs.push({ program: found.findLast(restarts).choose ?? run.program, steps: [] });
  }
  return runs;
}

// Where the page differs on purpose from a real terminal, whose keys would reach the
// program: arrows, Home and End do nothing (a terminal in canonical mode echoes them as
// ^[[D and the like and sends them on), and Tab leaves the terminal. So the real terminal
// is not given them.
const LEFT_OUT = new Set(["←", "→", "↑", "↓", "⇱", "⇲", "\t", "⇤"]);
const TERMINAL_KEYS = { "\n": "\r", "⏎": "\r", "\b": "\x7f" };

// What a terminal's keyboard sends for `keys`.
function terminalKeys(keys) {
  let sent = "";
  for (const token of tokens(keys)) {
    if (token.paste !== undefined) sent += token.paste.replaceAll("\n", "\r");
    else if (token.key !== undefined && !LEFT_OUT.has(token.key)) sent += TERMINAL_KEYS[token.key] ?? token.key;
  }
  return sent;
}

// What the program reads when a terminal in canonical mode is sent `sent`.
function programInput(sent) {
  let input = "";
  let line = "";
  for (const key of sent) {
    if (key === "\x7f") line = line.slice(0, -1);
    else if (key === "\x03") break;
    else if (key === "\x04" && line === "") break; // the end of the input
    else if (key === "\r" || key === "\x04") {
      input += line + (key === "\r" ? "\n" : ""); // Ctrl-D sends a line without its end
      line = "";
    } else line += key;
  }
  return input;
}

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
function screen() {
  const lines = window.suite.screen().split("\n").map((line) => line.trimEnd());
  while (lines.at(-1) === "") lines.pop();
  return { lines, cut: window.suite.scrolledOff() };
}

// Whether `shown` and `wanted` ({lines, cut}, cut when lines have gone from the top, the
// first maybe in part) agree on the lines both hold.
function agree(shown, wanted) {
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

// Whether the program waits for an answer, the screen ends with `prompt`, and the
// terminal's rows in the window, down to the one with the cursor, show it; run in the page.
function shows(prompt) {
  const bare = (text) => text.replace(/[\s\u00a0]+/g, "");
  const rows = [...document.querySelectorAll("#terminal .xterm-rows > div")];
  const shown = rows.length === 0 ? [document.getElementById("plain").textContent] // before the terminal
    : rows.slice(0, rows.indexOf(window.suite.cursorRow()) + 1).map((row) => row.textContent);
  return window.suite.state === "waiting" && window.suite.screen().trimEnd().endsWith(prompt) &&
    bare(shown.join("")).endsWith(bare(prompt));
}

// What is out of the window of all that must be in it; run in the page.
function outOfView(touch) {
  const inside = (element, within = { top: 0, left: 0, bottom: innerHeight, right: innerWidth }) => {
    if (!element) return false;
    const box = element.getBoundingClientRect();
    return box.height > 0 && box.top >= within.top && box.left >= within.left && box.bottom <= within.bottom + 0.5 &&
      box.right <= within.right + 0.5;
  };
  const wanted = { "the line being typed": window.suite.cursorRow(), "the status": document.getElementById("state"),
    "End input": document.getElementById("end"), "Stop": document.getElementById("stop") };
  if (touch) wanted["the typing field"] = document.getElementById("line");
  const out = Object.keys(wanted).filter((name) => !inside(wanted[name]));
  // The line being typed is in the terminal's box too, not cut off by its edge.
  if (!inside(wanted["the line being typed"], document.getElementById("terminal").getBoundingClientRect()))
    out.push("the line being typed, in the terminal's box");
  const high = document.body.getBoundingClientRect().height;
  if (Math.abs(high - innerHeight) > 1) out.push(`(the page is ${high} px high in a window of ${innerHeight})`);
  if (document.documentElement.scrollHeight > innerHeight + 1) out.push("(the page scrolls)");
  if (document.documentElement.scrollWidth > innerWidth + 1) out.push("(the page scrolls sideways)");
  if (!window.suite.fitted()) out.push("(the terminal does not fit its box)");
  // Each program button is in the window, or in a row that scrolls it there.
  for (const button of document.querySelectorAll("nav button")) {
    const row = button.parentElement;
    const scrolls = ["auto", "scroll"].includes(getComputedStyle(row).overflowX);
    const left = row.scrollLeft;
    button.scrollIntoView({ block: "nearest", inline: "nearest" });
    if (!inside(button) || (!scrolls && row.scrollLeft !== left)) out.push(`the ${button.textContent} button`);
    row.scrollLeft = left;
  }
  return out;
}

// The program the buttons say runs, and what the controls offer; run in the page.
function controls() {
  const $ = (id) => document.getElementById(id);
  return { program: document.querySelector('nav button[aria-pressed="true"]')?.dataset.program,
           state: window.suite.state, runAgain: !$("again").hidden, endInput: !$("end").disabled,
           stop: !$("stop").disabled };
}

// Where the keys go; run in the page.
function focus() {
  const element = document.activeElement;
  if (element?.closest?.("#terminal")) return "the terminal";
  if (element?.dataset?.program) return element.dataset.program;
  return element?.id ? `#${element.id}` : element?.tagName ?? "nothing";
}

// Whether the terminal's cursor blinks, where the terminal is in and draws its cursor as one
// with the keys, a block (it blinks only then: WebKit's frame at times has the keys in the
// terminal and draws it as without them); else null. Run in the page.
function cursorBlinks() {
  const cursor = document.querySelector("#terminal .xterm-rows .xterm-cursor");
  if (!cursor?.classList.contains("xterm-cursor-block")) return null;
  return cursor.classList.contains("xterm-cursor-blink");
}

const count = (page) => page.evaluate(() => window.suite.digest().count);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The size of the terminal's font; run in the page.
const fontSize = () => getComputedStyle(document.querySelector("#terminal .xterm-rows, #plain")).fontSize;

async function press(page, how, keys, run, fontsAtLoad) {
  const typingPlace = how === "touch" ? "#line" : "the terminal";
  const button = async (selector) => {
    const before = await page.evaluate(focus);
    await (how === "touch" ? page.tap(selector) : page.click(selector));
    assert.equal(await page.evaluate(focus), before, `the keys go elsewhere after ${selector}`);
  };
  const buttons = { "\x04": "#end", "\x03": "#stop", "⏎": "#send" };
  for (const token of tokens(keys)) {
    if (token.paste !== undefined) await page.paste(token.paste);
    else if (token.resize) {
      await page.resize(token.resize);
      await checkInView(page, how, `after ${token.raw}`);
      const atLoad = fontsAtLoad.get(token.resize.width);
      if (atLoad) assert.equal(await page.evaluate(fontSize), atLoad, `the font after ${token.raw}, against a load at that width`);
    } else if (token.zoom) {
      const box = await page.evaluate(() => document.getElementById("terminal").getBoundingClientRect().toJSON());
      await page.zoom(token.zoom);
      await checkInView(page, how, `after ${token.raw}`);
      assert.deepEqual(await page.evaluate(() => document.getElementById("terminal").getBoundingClientRect().toJSON()), box,
                       "the terminal's box after a pinch zoom");
    } else if (token.tabTo) {
      for (let tabs = 0; (await page.evaluate(focus)) !== `#${token.tabTo}`; ++tabs) {
        assert.ok(tabs < 12, `Tab does not reach #${token.tabTo}`);
        await page.type("\t");
      }
      await page.type("\n");
      if (token.again) await expectFocus(page, typingPlace, token.raw);
      if (token.tabTo === "stop") { // which is disabled now: the keys go on to Run again, in view
        await page.waitFor(() => window.suite.state === "finished", null, 5000, "Stop by the keyboard does not end the program");
        await expectFocus(page, "#again", token.raw);
      }
    } else if (restarts(token)) {
      const selector = token.again ? "#again" : `nav button[data-program="${token.choose}"]`;
      await (how === "touch" ? page.tap(selector) : page.click(selector));
      await expectFocus(page, typingPlace, token.raw);
    } else if (buttons[token.key] && (how !== "keys" || token.key === "⏎")) await button(buttons[token.key]);
    else await page.type(token.key);
  }
  run.typed += keys;
}

async function expectFocus(page, place, after) {
  assert.equal(await page.evaluate(focus), place, `the keys do not go to ${place} after ${after}`);
}

async function checkInView(page, how, where) {
  // The page takes a new size of the window at its next frame.
  await page.waitFor(() => window.suite.fitted() && Math.abs(document.body.getBoundingClientRect().height - innerHeight) <= 1,
                     null, 5000, `the page and its terminal do not fit the window ${where}`);
  assert.deepEqual(await page.evaluate(outOfView, how === "touch"), [], `out of the window ${where}`);
}

// `faults`: the paths that its server holds back or fails to give, which the dialogue
// mends (see paced and failing).
// `fontsAtLoad`: the terminal's font size at the start of each line, by its window's width.
async function dialogue(page, line, engine, { faults = {}, fontsAtLoad }) {
  const [, size, how, ...steps] = line;
  const runs = runsOf(line).map((run) => ({ ...run, typed: "" }));
  const last = runs.at(-1);
  const prompts = last.steps.flatMap(([prompt], step) => (typeof prompt === "string" ? [step] : []));
  const middle = prompts[Math.floor(prompts.length / 2)];
  await page.waitFor(() => window.suite && window.suite.state !== "starting", null, 20000, "the page does not start");
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("cannot-run")).display), "none",
               "the page says it cannot run");
  fontsAtLoad.set(size.width, await page.evaluate(fontSize));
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
  let run = 0;
  let answered = 0; // the program's bytes when it last waited
  let inRun = 0;
  let typedAhead = "";
  let shownMidway = null;
  let cursorSeen = false;
  for (let step = 0; step < steps.length; step += 2) {
    const [prompt, keys] = [steps[step], steps[step + 1]];
    if (prompt === WRITING) {
      await page.waitFor(() => window.suite.digest().count > 1e6, null, 30000, "no output");
      const [first, second] = [await count(page), await pause(200).then(() => count(page))];
      assert.ok(second > first, `the page does not answer while it writes (${first}, then ${second})`);
      if (keys && !tokens(keys).some((t) => t.key === "\x03" || restarts(t))) {
        await page.evaluate((text) => {
          window.seen = window.suite.watch(text, 30000);
        }, keys.trim());
        await page.type(keys);
        typedAhead = keys;
        assert.ok(await page.evaluate(() => window.seen), "keys typed while the program writes are not shown");
        runs[run].typed += keys;
        continue;
      }
    } else if (prompt === LOADING) {
      await whileLoading(page, runs[run].program);
    } else if (prompt.status) {
      await endedWithNothing(page, runs[run].program, prompt.status);
      mend(faults); // before Run again
    } else {
      await page.waitFor(shows, prompt, 10000, `${JSON.stringify(prompt)} is not on the screen`);
      await checkInView(page, how, `at ${JSON.stringify(prompt)}`);
      const blinks = await page.evaluate(cursorBlinks);
      if (blinks !== null) {
        assert.equal(blinks, !line.reducedMotion, `whether the cursor blinks at ${JSON.stringify(prompt)}`);
        cursorSeen = true;
      }
      assert.deepEqual(await page.evaluate(controls),
                       { program: runs[run].program, state: "waiting", runAgain: false, endInput: true, stop: true },
                       `the controls at ${JSON.stringify(prompt)}`);
      const status = `${runs[run].program} is waiting for your answer.`;
      // A first question is said a moment after the page has loaded (announcement.js).
      await page.waitFor((text) => document.getElementById("announcement").textContent.endsWith(text), status, 5000,
                         `nothing is announced at ${JSON.stringify(prompt)}`);
      const said = await page.evaluate(announced);
      assert.equal(said.status, status, `the status at ${JSON.stringify(prompt)}`);
      if (oneTurn(steps, step)) {
        const wrote = await page.evaluate((from) => new TextDecoder().decode(window.suite.output().subarray(from)), answered);
        checkTurn(said.lines, wrote, status, `The announcement at ${JSON.stringify(prompt)}`);
        assert.deepEqual(said.lines, saidOfTurn(wrote, status), `the announcement at ${JSON.stringify(prompt)}, word for word`);
      }
      assert.ok(bare(said.lines.join(" ")).endsWith(`${bare(prompt)} ${status}`) ||
                bare(said.lines.join(" ")).endsWith(`${bare(prompt)}. ${status}`),
                `the announcement at ${JSON.stringify(prompt)} does not end with it and the status`);
      answered = await count(page);
      if (run === runs.length - 1 && inRun === middle) shownMidway = await page.evaluate(screen);
      if (line.audit && step === 0) await audit(page, `at ${JSON.stringify(prompt)}`);
    }
    if (step === 4 && (size.width < 500 || line[0] === "gradepoint")) // mid-dialogue
      await page.screenshot(join(shots, `${engine}-${DIALOGUES.indexOf(line) + 1}-${line[0]}-${size.width}.png`));
    await press(page, how, keys, runs[run], fontsAtLoad);
    if (prompt === LOADING) mend(faults); // the module comes once the keys are typed
    await page.evaluate(() => window.suite.rendered()); // the echo of the keys, on screen
    ++inRun;
    if (tokens(keys).some(restarts)) [run, inRun] = [run + 1, 0];
  }
  if (line.reducedMotion) assert.ok(cursorSeen, "the terminal's cursor was never seen with the keys in it");
  const stopped = last.typed.includes("\x03");
  await page.waitFor(() => window.suite.state === "finished", null, 300000, "the program does not end");
  await page.evaluate(() => window.suite.rendered());
  const said = await page.evaluate(announced);
  assert.match(said.status, new RegExp(`^${last.program} ${stopped ? "was stopped" : "has finished \\(exit status 0\\)"}`));
  assert.equal(said.lines.at(-1), said.status, "the last announcement does not end with the status");
  assert.ok(said.lines.length <= 32 && said.lines.every((line) => line.length <= 250),
            `the last announcement is ${said.lines.length} lines, the longest ${Math.max(...said.lines.map((l) => l.length))} characters`);
  assert.deepEqual(await page.evaluate(controls), { program: last.program, state: "finished", runAgain: true,
                                                   endInput: false, stop: false }, "the controls at the end");
  if (stopped) {
    const before = await count(page);
    await pause(300);
    assert.equal(await count(page), before, "the program writes on after Stop");
  }
  const shownAtEnd = await page.evaluate(screen);
  const written = await page.evaluate(() => window.suite.digest().count);
  await compareLog(page, shownAtEnd);
  if (line.audit) await audit(page, "at the end");
  await compareBytes(page, last, stopped, written);
  compareScreens(last, { shownMidway, shownAtEnd, middle, typedAhead, written });
  // The page keeps 8 MiB of the output for this test, 1 MiB to draw again and 256 KiB of
  // the dialogue as text; the rest of a 200 MB output must be gone.
  const heldAtEnd = await page.memoryUsed();
  if (heldAtStart !== null) {
    assert.ok(heldAtEnd - heldAtStart < 24 << 20,
              `what the page holds grew by ${((heldAtEnd - heldAtStart) / 2 ** 20).toFixed(1)} MB`);
  }
}

// The page says that `program` loads, on the status line, the terminal, and to a screen
// reader, with Stop and End input at hand. Where the page came with the program's first
// turn, the terminal shows that instead: the start of what the native program writes.
async function whileLoading(page, program) {
  const text = `Loading ${program}…`;
  const foretold = await page.evaluate((name) => document.getElementById("plain")?.dataset.foretold === name, program);
  await page.waitFor(([wanted, inBox]) => {
    const notice = document.getElementById("loading");
    const onTerminal = inBox ? notice.hidden : !notice.hidden && notice.textContent === wanted &&
      getComputedStyle(notice).visibility === "visible";
    return document.getElementById("state").textContent === wanted && onTerminal &&
      document.getElementById("announcement").textContent.endsWith(wanted);
  }, [text, foretold], 10000, `${JSON.stringify(text)} is not on the status line, the terminal and said`);
  if (foretold) {
    const shown = await page.evaluate(() => window.suite.screen());
    const written = nativeOutput(program, "").toString();
    assert.ok(shown !== "" && written.startsWith(shown),
              `the first turn shown while ${program} loads is not what it writes: ${JSON.stringify(shown)}`);
  }
  assert.deepEqual(await page.evaluate(controls),
                   { program, state: "loading", runAgain: false, endInput: true, stop: true }, "the controls while it loads");
}

// A dialogue played without the terminal, in the page's plain view: once the server gives
// the terminal, it takes over with the same screen, and the keys where they were; or, the
// terminal "missing", the plain view stays.
async function terminalTakesOver(page, faults, fault) {
  const terminalIn = () => document.querySelector("#terminal .xterm-rows") !== null;
  assert.ok(!(await page.evaluate(terminalIn)), "the terminal came while the server held it back");
  const before = await page.evaluate(screen);
  const keysBefore = await page.evaluate(focus);
  const columnsBefore = await page.evaluate(() => window.suite.columns());
  if (fault === "missing") {
    await pause(500);
    assert.ok(!(await page.evaluate(terminalIn)), "a terminal that the server never gave");
    return;
  }
  mend(faults);
  const takenOver = () => document.querySelector("#terminal .xterm-rows") !== null && !document.getElementById("plain");
  await page.waitFor(takenOver, null, 10000, "the terminal does not take over");
  await page.evaluate(() => window.suite.rendered());
  assert.deepEqual(await page.evaluate(screen), before, "the terminal's screen differs from the plain view's");
  assert.equal(await page.evaluate(() => window.suite.columns()), columnsBefore, "the terminal wraps at another column than the plain view");
  assert.equal(await page.evaluate(focus), keysBefore, "the keys go elsewhere once the terminal takes over");
}

// The page cannot run, and says so in words that begin with `why`, in place of the programs:
// no program button and no terminal is shown.
async function saysItCannotRun(page, why) {
  const said = () => {
    const shown = (selector) => getComputedStyle(document.querySelector(selector)).display !== "none";
    return { notice: shown("#cannot-run") ? document.getElementById("why-not").textContent.replace(/\s+/g, " ").trim() : null,
             programs: shown("nav"), terminal: shown("#console") };
  };
  await page.waitFor((wanted) => document.getElementById("why-not")?.textContent.replace(/\s+/g, " ").trim().startsWith(wanted),
                     why, 10000, `the page does not say ${JSON.stringify(why)}`).catch(() => {});
  const found = await page.evaluate(said);
  assert.ok(found.notice?.startsWith(why), `the page says ${JSON.stringify(found.notice)}, not ${JSON.stringify(why)}`);
  assert.deepEqual({ programs: found.programs, terminal: found.terminal }, { programs: false, terminal: false },
                   "what the page shows beside its notice");
}

// The programs' modules that the page fetched more than once: none, where no load failed or
// was stopped (the opening one is fetched as the page is parsed, and taken over); run in
// the page.
function fetchedTwice() {
  const modules = performance.getEntriesByType("resource").map(({ name }) => name).filter((name) => name.endsWith(".wasm"));
  return modules.filter((name, at) => modules.indexOf(name) !== at);
}

// The server gives every file again.
function mend(faults) {
  for (const path of Object.keys(faults)) delete faults[path];
}

// The program has ended with `status` and never started: it wrote nothing, and once its
// module would have come, it still has not. A load that failed stays told on the terminal.
async function endedWithNothing(page, program, status) {
  const said = () => ({ status: document.getElementById("state").textContent,
                        notice: document.getElementById("loading").hidden ? null : document.getElementById("loading").textContent,
                        announced: document.getElementById("announcement").textContent.split("\n").at(-1),
                        written: window.suite.digest().count });
  const failed = !status.endsWith("was stopped.");
  const wanted = { status, notice: failed ? status : null, announced: status, written: 0 };
  await page.waitFor((text) => window.suite.state === "finished" &&
                     document.getElementById("announcement").textContent.endsWith(text), status, 10000,
                     `${program} does not end, or its end is not said`);
  assert.deepEqual(await page.evaluate(said), wanted, "at the end of a run that never started");
  assert.deepEqual(await page.evaluate(controls), { program, state: "finished", runAgain: true, endInput: false, stop: false },
                   "the controls at the end of a run that never started");
  await pause(1500);
  assert.deepEqual(await page.evaluate(said), wanted, "after the module would have come");
}

// What the page shows is what the native program writes for the same keys: all of it, or
// for a stopped program what it wrote until then.
async function compareBytes(page, run, stopped, written) {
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
function compareScreens(run, { shownMidway, shownAtEnd, middle, typedAhead, written }) {
  const steps = [];
  let stopsWriting = false;
  for (const [prompt, keys] of run.steps) {
    if (prompt === LOADING) steps.push([null, terminalKeys(keys), 0]); // at once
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

// What the page is to say at a turn, given what the program wrote since it last waited:
// its lines that hold more than white space, trimmed, each cut to 200 characters with a word
// of how many more there were, the last 30 of them after the count of those left out; a
// stop after each that ends in none, for the pause between lines; then the status. Nothing
// else: not the answer typed, which the screen reader has echoed.
function saidOfTurn(wrote, status) {
  const lines = wrote.split("\n").map((line) => {
    const kept = line.slice(0, 200).trim();
    return line.length > 200 ? `${kept} (and ${line.length - 200} more characters)` : kept;
  }).filter((line) => line !== "").map((line) => (/[.:;,!?]$/.test(line) ? line : `${line}.`));
  const leftOut = Math.max(0, lines.length - 30);
  return [...(leftOut > 0 ? [`(${leftOut} earlier lines left out.)`] : []), ...lines.slice(leftOut), status];
}

// The lines last announced, and the status line; run in the page.
function announced() {
  return { lines: document.getElementById("announcement").textContent.split("\n"),
           status: document.getElementById("state").textContent };
}

// Whether the step before `step` answered one question: a line and its Enter, and no more.
function oneTurn(steps, step) {
  if (step === 0) return true;
  const [prompt, keys] = [steps[step - 2], steps[step - 1]];
  const found = tokens(keys);
  return typeof prompt === "string" && found.filter((t) => ["\n", "⏎", "\x04"].includes(t.key)).length === 1 &&
    ["\n", "⏎"].includes(found.at(-1).key) && !found.some((t) => t.paste !== undefined || t.resize || restarts(t));
}

// From the top of the page, Tab reaches the program buttons, the terminal and the buttons
// under it, in that order, and Shift+Tab goes back.
async function tabFromTheTop(page) {
  await page.evaluate(() => document.activeElement?.blur());
  await page.click("h1"); // where Tab starts from
  const order = [];
  for (let tabs = 0; tabs < 10; ++tabs) {
    await page.type("\t");
    order.push(await page.evaluate(focus));
  }
  const expected = [...PROGRAMS, "the terminal", "#end", "#stop"];
  assert.deepEqual(order.slice(0, expected.length), expected, "the order of Tab");
  await page.type("⇤⇤");
  await expectFocus(page, "the terminal", "Shift+Tab");
}

const PROGRAMS = ["gradepoint", "arithloop", "durasplit", "factorlist", "signtest", "lettertri", "sqrtloop"];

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
async function compareLog(page, shown) {
  const log = await page.evaluate(logged);
  const cut = log.note !== "";
  assert.ok(log.lines.length <= 300, `the log holds ${log.lines.length} lines`);
  if (cut) assert.match(log.note, /^\(\d+ earlier lines left out\)$/);
  if (!agree({ lines: log.lines, cut }, shown)) {
    assert.fail(`the log differs from the terminal.\nThe log ends:\n${log.lines.slice(-8).join("\n")}\n` +
                `The terminal ends:\n${shown.lines.slice(-8).join("\n")}`);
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

const AXE = readFileSync(join(root, "web", "node_modules", "axe-core", "axe.min.js"), "utf8");
const WCAG = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"];

// axe finds no violation of WCAG 2.0 to 2.2, A and AA.
async function audit(page, where) {
  if (!(await page.evaluate(() => window.axe !== undefined))) await page.addScript(AXE);
  const violations = await page.evaluate((tags) => window.axe.run(document, { runOnly: { type: "tag", values: tags } })
    .then((found) => found.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`)), WCAG);
  assert.deepEqual(violations, [], `axe ${where}`);
}

// The versions the page's cache holds, and the files of each; run in the page.
async function kept() {
  const found = {};
  for (const name of await caches.keys()) {
    const files = (await (await caches.open(name)).keys()).map((request) => new URL(request.url).pathname.slice(1));
    found[name.split(" ").at(-1)] = files.sort();
  }
  return found;
}

// The site's files that its worker keeps, and their version, as the build wrote them; the
// page is kept by its folder's address ("") too.
function keeps(folder) {
  const files = readdirSync(folder, { recursive: true, withFileTypes: true }).filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name).slice(folder.length + 1))
    .filter((name) => name !== "worker.js").sort();
  const version = readFileSync(join(folder, "worker.js"), "utf8").match(/\$\{PREFIX\}([0-9a-f]{16})`/)[1];
  return { [version]: ["", ...files] };
}

// Whether the worker controls the page; run in the page.
const controlled = () => navigator.serviceWorker?.controller?.state === "activated";

// Waits until `check()` is true, or fails after 20 s with `message`. A check that throws, as
// one in a page being loaded again does, is not true.
async function eventually(check, message) {
  const until = Date.now() + 20000;
  while (!(await check().catch(() => false))) {
    if (Date.now() > until) throw new Error(message);
    await pause(100);
  }
}

// Waits until the page is loaded and its program started, through the loads the worker
// asks for.
const started = (page, message) =>
  eventually(async () => ["running", "waiting"].includes(await page.evaluate(() => window.suite?.state)), message);

// Each engine runs service workers under its automation here; a page framed by another
// origin (a data: URL, about:blank) is no secure context, and WebKit gives it none.
const NO_WORKER = (engine) => `no service worker took the page in ${engine} within 20 s ` +
  "(each engine runs them under automation here, in a page of a secure context, framed by none or by its own origin)";

// The line's page, on a server of its own (see offline and updated), as the worker alone
// serves it; then `play(page)`.
async function underWorker(browser, line, engine, play) {
  const [program, size, how] = line;
  const copy = mkdtempSync(join(tmpdir(), "site-"));
  cpSync(site, copy, { recursive: true });
  const added = statSync(join(copy, "worker.js")).size + statSync(join(copy, "manifest.webmanifest")).size;
  assert.ok(added <= 10240, `the worker and the manifest take ${added} bytes`);
  let server = await serve(copy, { caching: true });
  try {
    const page = await browser.open(`${server.address}#${program}`, { ...size, touch: how === "touch" });
    try {
      await page.waitFor(controlled, null, 20000, NO_WORKER(engine));
      await eventually(async () => Object.keys(await page.evaluate(kept)).length > 0, "nothing is kept");
      assert.deepEqual(await page.evaluate(kept), keeps(copy), "the first version kept");
      if (line.worker === "updated") {
        await server.stop();
        server = await rebuilt(page, copy, server.port);
      }
      await server.stop();
      await page.reload();
      await started(page, `the page does not load from its worker with the server stopped in ${engine}`);
      await play(page);
    } finally {
      await page.close();
    }
  } finally {
    await server.stop();
    rmSync(copy, { recursive: true, force: true });
  }
}

// The line's page on a server of its own, with its slow link or its fault (see paced and
// failing); then `play(page, faults)`.
async function onServerOfItsOwn(browser, line, play) {
  const [program, size, how] = line;
  const faults = {};
  if (line.held) for (const name of PROGRAMS) faults[`/programs/${name}.wasm`] = "held";
  if (line.fault) faults[line.faulty ?? `/programs/${program}.wasm`] = line.fault;
  if (line.terminalFault) faults["/vendor/xterm/xterm.mjs"] = line.terminalFault;
  const server = await serve(site, { link: line.link, faults, policy: line.policy ?? null, types: line.types });
  try {
    const page = await browser.open(`${server.address}#${program}`, { ...size, touch: how === "touch" });
    try {
      await play(page, faults);
    } finally {
      await page.close();
    }
  } finally {
    await server.stop();
  }
}

// What comes of an update of the page's worker: "installed" (it waits to take over), or
// "redundant" or "none" (its install failed); run in the page.
async function updateOutcome() {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update().catch(() => {});
  const worker = registration.installing;
  if (worker === null) return registration.waiting ? "installed" : "none";
  return new Promise((resolve) => {
    const settled = () => ["installed", "redundant"].includes(worker.state) && resolve(worker.state);
    worker.addEventListener("statechange", settled);
    settled();
  });
}

// The site rebuilt with its page's title changed, and served again at `port`: first as a
// server caught halfway through the update would serve it (the new worker, the old page),
// which the worker must not keep; then whole, which the page must show after two loads,
// with the old version's cache gone. The server.
async function rebuilt(page, copy, port) {
  const html = join(copy, "index.html");
  const old = readFileSync(html, "utf8");
  const changed = old.replace("</title>", " (rebuilt)</title>");
  const before = await page.evaluate(kept);
  writeFileSync(html, changed);
  execFileSync("cmake", [`-DSITE=${copy}`, `-DTEMPLATE=${join(root, "web", "page", "worker.js.in")}`,
                         "-P", join(root, "web", "worker.cmake")]);
  writeFileSync(html, old);
  const server = await serve(copy, { port, caching: true });
  try {
    await installTwice(page, html, changed, before);
  } catch (error) {
    await server.stop();
    throw error;
  }
  return server;
}

async function installTwice(page, html, changed, before) {
  await page.reload();
  await started(page, "the page does not load again");
  assert.notEqual(await page.evaluate(updateOutcome), "installed", "the worker takes a half-updated site");
  assert.deepEqual(await page.evaluate(kept), before, "the version kept after a half-updated site");
  writeFileSync(html, changed);
  await page.reload(); // which finds the new version: its worker fetches it, and waits
  await started(page, "the page does not load again");
  assert.equal(await page.evaluate(updateOutcome), "installed", "no new worker waits to take over");
  await page.reload(); // where it takes over, and the page loads again from it
  await eventually(async () => (await page.evaluate(() => document.title)).endsWith("(rebuilt)"),
                   "the changed file is not served");
  await started(page, "the new version does not load");
  const wanted = keeps(dirname(html));
  await eventually(async () => Object.keys(await page.evaluate(kept)).join() === Object.keys(wanted).join(),
                   "the old version's cache is still there");
  assert.deepEqual(await page.evaluate(kept), wanted, "the new version kept");
}

// The manifest's icons load at the sizes it gives, and Chromium tells of no reason that
// keeps the page from being installed. (The page links the manifest once its first turn
// is drawn.)
async function checkInstallable(page) {
  await eventually(() => page.evaluate(() => document.querySelector('link[rel="manifest"]') !== null),
                   "the page links no manifest");
  const icons = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const manifest = await (await fetch(link.href)).json();
    return Promise.all(manifest.icons.map(async (icon) => {
      const image = new Image();
      image.src = new URL(icon.src, link.href);
      await image.decode();
      return [icon.sizes, `${image.naturalWidth}x${image.naturalHeight}`];
    }));
  });
  assert.ok(icons.length >= 3, "the manifest names fewer than three icons");
  for (const [sizes, loaded] of icons) assert.equal(loaded, sizes, "an icon's size");
  // The page's own icon links too, which an iPhone's home screen takes.
  const linked = await page.evaluate(() => Promise.all([...document.querySelectorAll('link[rel~="icon"], link[rel="apple-touch-icon"]')]
    .map(async (link) => {
      const image = new Image();
      image.src = link.href;
      return image.decode().then(() => null, () => link.getAttribute("href"));
    })));
  assert.ok(linked.length >= 2, "the page links fewer than two icons");
  assert.deepEqual(linked.filter((failed) => failed !== null), [], "icons the page links that do not load");
  const errors = await page.installabilityErrors();
  if (errors !== null) assert.deepEqual(errors, [], "Chromium's installability errors");
}


const engines = (process.env.ENGINES ?? "chromium,firefox,webkit").split(",");
const only = process.env.LINES?.split(",").map(Number); // for a look at some lines alone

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
            await t.test(`${program} ${size.width}x${size.height} ${how} (${index + 1})`, { skip }, async () => {
              const play = async (page, faults) => {
                if (line[3]?.cannot) return saysItCannotRun(page, line[3].cannot);
                if (line.install) await checkInstallable(page);
                await dialogue(page, line, engine, { faults, fontsAtLoad });
                if (line.terminalFault) await terminalTakesOver(page, faults, line.terminalFault);
                if (!line.fault && !line.held)
                  assert.deepEqual(await page.evaluate(fetchedTwice), [], "modules fetched more than once");
                // Firefox tells of the terminal's missing script as an error of the page's; and, in
                // about one run of the updated line in ten, of a request that the worker the test
                // replaced had been answering ("A ServiceWorker intercepted the request and
                // encountered an unexpected error"), where the page shows what it must all the same.
                const missing = (error) => line.terminalFault === "missing" && error.includes("xterm.mjs");
                const replaced = (error) => line.worker === "updated" && engine === "firefox" &&
                  error.includes("A ServiceWorker intercepted the request and encountered an unexpected error");
                assert.deepEqual(page.errors.filter((error) => !missing(error) && !replaced(error)), []);
              };
              if (line.worker) return underWorker(browser, line, engine, play);
              if (line.link || line.fault || line.terminalFault || line.policy || line.types)
                return onServerOfItsOwn(browser, line, play);
              const where = line.file ? `file://${join(site, "index.html")}` : address;
              const page = await browser.open(`${where}#${program}`, { ...size, touch: how === "touch", scripts: line.scripts,
                                                                       reducedMotion: line.reducedMotion });
              try {
                await play(page);
              } finally {
                await page.close();
              }
            });
          }
        } finally {
          await browser.close();
        }
      });
    }
  } finally {
    await stop();
  }
});
