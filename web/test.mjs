// The page in a real browser: it builds the site, serves it on 127.0.0.1 and opens it in
// headless Chromium (Debian's /usr/bin/chromium, or CHROMIUM). Each program gets one
// dialogue typed in, each answer only once its prompt is on the screen, and the bytes the
// program wrote are compared with those of the native program for the same input.
//
//   node --test web/test.mjs
//
// It leaves a screenshot of gradepoint in web/test-output/page.png.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, extname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const site = join(root, "web", "site");
const native = join(root, "build");

// A program, then each text the screen must end with and the keys typed then:
// "\n" Enter, "\b" Backspace, "\x04" Ctrl-D (which ends the input on an empty line, and
// sends the line without a line end otherwise).
const DIALOGUES = [
  ["gradepoint", "theory course :", "4\n", "lab course :", "2\n", "theory course grade point :", "4\n", "lab course grade point :", "3.75\n", "theory course grade point :", "3.5\n", "lab course grade point :", "3.25\n", "theory course grade point :", "3\n", "fourth theory course grade point", "2.75\n"],
  ["arithloop", "calculator :", "2\n", "first number....", "7\n", "second number....", "3\n", "operator..", "+\n", "first number....", "-7 2 %\n"],
  ["durasplit", "number of the day...", "4000\b\b0\n"],
  ["factorlist", "divisor number", "2\n", "limit...", "12\n", "by...Please enter your limit...", "\x04"],
  ["signtest", "confused number...", "-5\n"],
  ["lettertri", "targeted number....", "7\b6\n"],
  ["sqrtloop", "root finding", "3\n", "number...", "2\n", "byPlease enter your number...", "-4\x04\x04"],
];

const KEYS = { "\n": "Enter", "\b": "Backspace", "\x04": "Control+D" };

// The bytes a terminal sends the program for these keys.
function typedBytes(keys) {
  let sent = "";
  let line = "";
  for (const key of keys) {
    if (key === "\b") line = line.slice(0, -1);
    else if (key === "\x04" && line === "") break; // the end of the input
    else if (key === "\n" || key === "\x04") {
      sent += line + (key === "\n" ? "\n" : ""); // Ctrl-D sends a line without its end
      line = "";
    } else line += key;
  }
  return sent;
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript",
                ".css": "text/css", ".wasm": "application/wasm" };

function serve() {
  const server = createServer((request, response) => {
    const asked = new URL(request.url, "http://localhost").pathname;
    const path = join(site, asked === "/" ? "index.html" : asked.slice(1));
    try {
      const body = readFileSync(path);
      response.writeHead(200, { "content-type": TYPES[extname(path)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// Without the network Chromium would try, and fail, to reach its services at every start.
const CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];

test("every program in the page, byte for byte as the native program", async () => {
  const quiet = { stdio: ["ignore", "ignore", "inherit"] };
  execFileSync(join(root, "web", "build-site"), quiet);
  execFileSync("cmake", ["--build", native, "-j2", "--target", ...DIALOGUES.map(([name]) => name)],
               quiet);
  const server = await serve();
  const address = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args: CHROMIUM_FLAGS });
  try {
    const page = await browser.newPage({ viewport: { width: 1100, height: 1100 } });
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(address);
    for (const [program, ...steps] of DIALOGUES) {
      await page.click(`nav button[data-program="${program}"]`);
      let typed = "";
      for (let step = 0; step < steps.length; step += 2) {
        const [prompt, keys] = [steps[step], steps[step + 1]];
        await page.waitForFunction((text) => window.suite.screen().trimEnd().endsWith(text),
                                   prompt, { timeout: 10000 })
          .catch(() => assert.fail(`${program}: ${JSON.stringify(prompt)} is not on the screen`));
        for (const key of keys) {
          if (KEYS[key]) await page.keyboard.press(KEYS[key]);
          else await page.keyboard.type(key);
        }
        typed += keys;
      }
      await page.waitForFunction(() => window.suite.state === "finished", null, { timeout: 10000 });
      const shown = Buffer.from(await page.evaluate(() => window.suite.output));
      const expected = execFileSync(join(native, program), { input: typedBytes(typed) });
      assert.equal(shown.toString("latin1"), expected.toString("latin1"),
                   `${program}: the page's bytes differ from the native program's`);
      assert.match(await page.textContent("#state"), /has finished \(exit status 0\)/);
      if (program === "gradepoint") {
        mkdirSync(join(root, "web", "test-output"), { recursive: true });
        await page.screenshot({ path: join(root, "web", "test-output", "page.png") });
      }
    }
    // A finished dialogue runs again.
    await page.click("#again");
    await page.waitForFunction(() => window.suite.screen().trimEnd().endsWith("root finding"));
    assert.equal(await page.evaluate(() => window.suite.state), "running");
    assert.deepEqual(errors, []);

    // A browser without JS Promise Integration is told so, at once.
    const old = await browser.newPage();
    await old.addInitScript(() => delete WebAssembly.Suspending);
    await old.goto(address);
    await old.waitForFunction(() => window.suite?.state === "unsupported", null, { timeout: 5000 });
    assert.ok(await old.isVisible("#unsupported"));
  } finally {
    await browser.close();
    server.close();
  }
});
