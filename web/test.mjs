// The page in the three browser engines (engines.mjs): it builds the site and the native
// programs, serves the site on 127.0.0.1, and types every dialogue of the table below into
// it in Chromium, Firefox and WebKit, each answer once its prompt is on the screen. The
// bytes each program wrote in the page are compared with the native program's for the same
// input; at every prompt, the line being typed and the controls must be in the window.
//
//   node --test web/test.mjs                  (ENGINES=firefox,webkit for some of them)
//
// An engine that is not installed fails, naming its package. Screenshots are left in
// web/test-output/.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { crc32 } from "node:zlib";
import { launch } from "./engines.mjs";
import { serve } from "./serve.mjs";

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const site = join(root, "web", "site");
const native = join(root, "build");
const shots = join(root, "web", "test-output");

const LAPTOP = { width: 1280, height: 800 };
const WIDE = { width: 1366, height: 768 };
const PHONE = { width: 390, height: 844 };

// Stands for a prompt: two looks a moment apart see the program's output grow.
const WRITING = Symbol("writing");

// A dialogue a line: the program, the window, how it is typed, then each text the screen
// must end with and the keys typed then: "\n" Enter, "\b" Backspace, "\x04" Ctrl-D (the end
// of the input on an empty line, the line without its line end otherwise), "\x03" Ctrl-C.
// How: "keys" at the terminal; "pointer" at the terminal, with Ctrl-D and Ctrl-C the End
// input and Stop buttons clicked with the mouse; "touch" into the typing field, with the
// buttons tapped.
const DIALOGUES = [
  ["gradepoint", LAPTOP, "keys", "theory course :", "4\n", "lab course :", "2\n", "theory course grade point :", "4\n", "lab course grade point :", "3.75\n", "theory course grade point :", "3.5\n", "lab course grade point :", "3.25\n", "theory course grade point :", "3\n", "fourth theory course grade point", "2.75\n"],
  ["arithloop", WIDE, "keys", "calculator :", "2\n", "first number....", "7\n", "second number....", "3\n", "operator..", "+\n", "first number....", "-7 2 %\n"],
  ["durasplit", LAPTOP, "keys", "number of the day...", "4000\b\b0\n"],
  ["factorlist", LAPTOP, "keys", "divisor number", "2\n", "limit...", "12\n", "by...Please enter your limit...", "\x04"],
  ["signtest", WIDE, "keys", "confused number...", "-5\n"],
  ["lettertri", LAPTOP, "keys", "targeted number....", "7\b6\n"],
  ["sqrtloop", LAPTOP, "keys", "root finding", "3\n", "number...", "2\n", "byPlease enter your number...", "-4\x04\x04"],
  ["gradepoint", PHONE, "touch", "theory course :", "4\n", "lab course :", "2\n", "theory course grade point :", "3.9\b5\n", "lab course grade point :", "4 3.5 2.25\n", "theory course grade point :", "1e1\n", "fourth theory course grade point", "3\n"],
  ["arithloop", PHONE, "touch", "calculator :", "2\n", "first number....", "-2147483648\n", "second number....", "-1\n", "operator..", "/\n", "first number....", "5\x04\x04"],
  ["sqrtloop", LAPTOP, "pointer", "root finding", "3\n", "number...", "16\n", "byPlease enter your number...", "2\x04\x04"],
  ["factorlist", LAPTOP, "pointer", "divisor number", "5\n", "limit...", "36\n", "by...Please enter your limit...", "\x03"],
  ["lettertri", LAPTOP, "keys", "targeted number....", "12000\n", WRITING, ""],
  ["lettertri", LAPTOP, "pointer", "targeted number....", "60000\n", WRITING, "\x03"],
];

// The bytes a terminal sends the program for these keys.
function typedBytes(keys) {
  let sent = "";
  let line = "";
  for (const key of keys) {
    if (key === "\b") line = line.slice(0, -1);
    else if (key === "\x03") break;
    else if (key === "\x04" && line === "") break; // the end of the input
    else if (key === "\n" || key === "\x04") {
      sent += line + (key === "\n" ? "\n" : ""); // Ctrl-D sends a line without its end
      line = "";
    } else line += key;
  }
  return sent;
}

// Whether the screen ends with `prompt`, and the terminal's rows in the window, down to
// the one with the cursor, show it; run in the page.
function shows(prompt) {
  const bare = (text) => text.replace(/[\s\u00a0]+/g, "");
  const rows = [...document.querySelectorAll("#terminal .xterm-rows > div")];
  const shown = rows.slice(0, rows.indexOf(window.suite.cursorRow()) + 1).map((row) => row.textContent);
  return window.suite.screen().trimEnd().endsWith(prompt) && bare(shown.join("")).endsWith(bare(prompt));
}

// What is out of the window of all that must be in it; run in the page.
function outOfView(touch) {
  const inside = (element) => {
    if (!element) return false;
    const box = element.getBoundingClientRect();
    return box.height > 0 && box.top >= 0 && box.left >= 0 && box.bottom <= innerHeight + 0.5 &&
      box.right <= innerWidth + 0.5;
  };
  const wanted = { "the line being typed": window.suite.cursorRow(), "the status": document.getElementById("state"),
    "End input": document.getElementById("end"), "Stop": document.getElementById("stop") };
  if (touch) wanted["the typing field"] = document.getElementById("line");
  const out = Object.keys(wanted).filter((name) => !inside(wanted[name]));
  if (document.documentElement.scrollHeight > innerHeight + 1) out.push("(the page scrolls)");
  return out;
}

async function press(page, how, keys) {
  if (how === "keys") return page.type(keys);
  const buttons = { "\x04": "#end", "\x03": "#stop" };
  for (const key of keys) {
    if (buttons[key]) await (how === "touch" ? page.tap(buttons[key]) : page.click(buttons[key]));
    else await page.type(key);
  }
}

const count = (page) => page.evaluate(() => window.suite.digest().count);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function dialogue(page, [program, size, how, ...steps], engine) {
  await page.waitFor(() => window.suite?.state === "running", null, 10000, "the page does not start");
  if (how === "touch") {
    await page.tap("#line");
    assert.ok(await page.evaluate(() => getComputedStyle(document.getElementById("typing")).display !== "none"),
              "the typing field is not shown");
  } else if (how === "keys" || how === "pointer") {
    await page.click("#terminal");
  }
  let typed = "";
  for (let step = 0; step < steps.length; step += 2) {
    const [prompt, keys] = [steps[step], steps[step + 1]];
    if (prompt === WRITING) {
      await page.waitFor(() => window.suite.digest().count > 1e6, null, 30000, "no output");
      const [first, second] = [await count(page), await pause(200).then(() => count(page))];
      assert.ok(second > first, `the page does not answer while it writes (${first}, then ${second})`);
    } else {
      await page.waitFor(shows, prompt, 10000, `${JSON.stringify(prompt)} is not on the screen`);
      assert.deepEqual(await page.evaluate(outOfView, how === "touch"), [],
                       `out of the window at ${JSON.stringify(prompt)}`);
    }
    if (step === 4 && (size === PHONE || program === "gradepoint")) // mid-dialogue
      await page.screenshot(join(shots, `${engine}-${program}-${size.width}.png`));
    await press(page, how, keys);
    typed += keys;
  }
  const stopped = typed.includes("\x03");
  const long = steps.includes(WRITING);
  await page.waitFor(() => window.suite.state === "finished", null, long ? 120000 : 10000,
                     "the program does not end");
  await page.evaluate(() => window.suite.rendered());
  const state = await page.evaluate(() => document.getElementById("state").textContent);
  assert.match(state, stopped ? /was stopped/ : /has finished \(exit status 0\)/);
  if (!(stopped && lastPrompt(steps) === WRITING)) await compare(page, program, typed, stopped);
  if (stopped) await runAgain(page, steps[0]);
}

// What the page shows is what the native program writes for the same keys: all of it, or
// for a stopped program what it wrote until then.
async function compare(page, program, typed, stopped) {
  const expected = execFileSync(join(native, program), { input: typedBytes(typed), maxBuffer: 1 << 30 });
  const digest = await page.evaluate(() => window.suite.digest());
  if (digest.count > 8 << 20) {
    assert.deepEqual(digest, { count: expected.length, crc32: crc32(expected) },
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

// A stopped program writes no more, and runs again on a clean screen, with none of what
// the terminal had still to render of it.
async function runAgain(page, firstPrompt) {
  const before = await count(page);
  await pause(300);
  assert.equal(await count(page), before, "the program writes on after Stop");
  await page.click("#again");
  await page.waitFor((text) => window.suite.screen().trim().endsWith(text), firstPrompt, 10000,
                     "Run again does not show the first prompt");
  await page.evaluate(() => window.suite.rendered());
  assert.ok(!(await page.evaluate(() => window.suite.screen().includes("^C"))), "the old run is on screen");
  await page.click("#stop");
  await page.waitFor(() => window.suite.state === "finished", null, 5000, "Stop does not stop it");
}

// The last prompt of a dialogue's steps.
const lastPrompt = (steps) => steps[steps.length - 2];

function build() {
  const quiet = { stdio: ["ignore", "ignore", "inherit"] };
  execFileSync(join(root, "web", "build-site"), quiet);
  execFileSync("cmake", ["-S", root, "-B", native], quiet);
  const programs = [...new Set(DIALOGUES.map(([name]) => name))];
  execFileSync("cmake", ["--build", native, "-j2", "--target", ...programs], quiet);
  mkdirSync(shots, { recursive: true });
}

const engines = (process.env.ENGINES ?? "chromium,firefox,webkit").split(",");

test("the page in every engine", async (t) => {
  build();
  const { server, address } = await serve(site);
  try {
    for (const engine of engines) {
      await t.test(engine, async (t) => {
        const browser = await launch(engine);
        t.diagnostic(`${engine}: ${browser.version}`);
        try {
          for (const [index, line] of DIALOGUES.entries()) {
            const [program, size, how] = line;
            await t.test(`${program} ${size.width}x${size.height} ${how} (${index + 1})`, async () => {
              const page = await browser.open(`${address}#${program}`, { ...size, touch: how === "touch" });
              try {
                await dialogue(page, line, engine);
                assert.deepEqual(page.errors, []);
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
    server.close();
  }
});
