// The network and its faults, and a host that refuses the page: a line on a server of its
// own (serve.mjs), on a slow link, with a file held back, missing or cut off, under a
// policy, or in a folder of the host, above which it asks for nothing. While a program loads, the page says so; a load that fails says why and writes
// nothing; a load stopped says it was stopped; a terminal held back leaves the plain view,
// which it then takes over as it was; a page that cannot run says so in place of the
// programs.
import assert from "node:assert/strict";
import { readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { nativeOutput, site } from "./build.mjs";
import { readPng } from "./png.mjs";
import { screen } from "./screens.mjs";
import { serve } from "./serve.mjs";
import { PROGRAMS, RUN_AGAIN } from "./table.mjs";
import { controls, focus } from "./view.mjs";
import { pause } from "./waits.mjs";

// The line's page on a server of its own, with its slow link or its fault (see paced and
// failing in table.mjs); then `play(page, faults)`.
export async function onServerOfItsOwn(browser, line, play) {
  const [program, size, how] = line;
  const faults = {};
  const heldBack = { all: PROGRAMS, chosen: PROGRAMS.filter((name) => name !== program) }[line.held] ?? [];
  for (const name of heldBack) faults[`/programs/${name}.wasm`] = "held";
  if (line.fault) faults[line.faulty ?? `/programs/${program}.wasm`] = line.fault;
  if (line.terminalFault) faults["/vendor/xterm/xterm.mjs"] = line.terminalFault;
  const server = await serve(site, { link: line.link, faults, policy: line.policy ?? null, types: line.types,
                                     folder: line.folder ?? null });
  try {
    const page = await browser.open(`${server.address}${line.folder?.slice(1) ?? ""}#${program}`, { ...size, touch: how === "touch" });
    try {
      await play(page, faults);
    } finally {
      await page.close();
    }
    assert.deepEqual(server.strays, [], "what the page asked for outside its folder");
  } finally {
    await server.stop();
  }
}

// The server gives every file again.
export function mend(faults) {
  for (const path of Object.keys(faults)) delete faults[path];
}

// Notes, frame by frame, when the status begins to say that a program loads, and how long
// after the terminal shows it too (its notice waits 0.2 s, so that a quick load does not
// flicker); a load under way as it begins is noted as begun at no known time. Run in the
// page.
export function watchLoads() {
  const loads = (window.loadsSeen = []);
  const isLoading = () => document.getElementById("state").textContent.startsWith("Loading ");
  let loading = isLoading();
  if (loading) loads.push({ since: null, shown: null });
  const frame = () => {
    const notice = document.getElementById("loading");
    if (isLoading() && !loading) loads.push({ since: performance.now(), shown: null });
    loading = isLoading();
    const load = loads.at(-1);
    if (loading && load.shown === null && notice.getClientRects().length > 0 && getComputedStyle(notice).visibility === "visible")
      load.shown = performance.now();
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

// The page says that `program` loads, on the status line, the terminal, and to a screen
// reader, with Stop and End input at hand; the terminal, not at once. Where the page came
// with the program's first turn (`foretold`), the terminal shows that instead: the start of
// what the native program writes.
export async function whileLoading(page, program, foretold) {
  const text = `Loading ${program}…`;
  await page.waitFor(([wanted, inBox]) => {
    const notice = document.getElementById("loading");
    const onTerminal = inBox ? notice.hidden : !notice.hidden && notice.textContent === wanted &&
      getComputedStyle(notice).visibility === "visible";
    return document.getElementById("state").textContent === wanted && onTerminal &&
      document.getElementById("announcement").textContent.endsWith(wanted);
  }, [text, foretold], 10000, `${JSON.stringify(text)} is not on the status line, the terminal and said`);
  if (!foretold) {
    await checkNoticeDrawn(page, text);
    await page.waitFor(() => window.loadsSeen.at(-1)?.shown != null, null, 5000, "the loading notice is not seen in a frame");
    const { since, shown } = await page.evaluate(() => window.loadsSeen.at(-1));
    if (since !== null) {
      assert.ok(shown - since >= 150,
                `the loading notice of ${program} is shown ${Math.round(shown - since)} ms after the status says it loads`);
    }
  } else {
    const shown = await page.evaluate(() => window.suite.screen());
    const written = nativeOutput(program, "").toString();
    assert.ok(shown !== "" && written.startsWith(shown),
              `the first turn shown while ${program} loads is not what it writes: ${JSON.stringify(shown)}`);
  }
  assert.deepEqual(await page.evaluate(controls),
                   { program, state: "loading", runAgain: false, endInput: true, stop: true }, "the controls while it loads");
  return foretold ? await page.evaluate(() => window.suite.screen()) : null;
}

// The loading word is drawn on the terminal's box, in its own colour, a bluish grey, of which
// white text on black has no pixel: nothing covers it, the plain view neither.
async function checkNoticeDrawn(page, text) {
  const box = await page.evaluate(() => document.getElementById("loading").getBoundingClientRect().toJSON());
  const path = join(tmpdir(), `loading-${process.pid}.png`);
  await page.screenshot(path);
  const shot = readPng(readFileSync(path));
  rmSync(path);
  let tinted = 0;
  for (let y = Math.max(0, Math.ceil(box.top)); y < Math.min(shot.height, Math.floor(box.bottom)); ++y) {
    for (let x = Math.max(0, Math.ceil(box.left)); x < Math.min(shot.width, Math.floor(box.right)); ++x) {
      const [red, , blue] = shot.pixel(x, y);
      if (red > 60 && blue - red >= 8) ++tinted;
    }
  }
  assert.ok(tinted >= 30, `${JSON.stringify(text)} is not seen on the terminal: ${tinted} pixels of its colour`);
}

// Frame by frame, whether the terminal's box shows the loading word, and whether it shows
// `words`, the first that the program writes: each change from now on, until three frames
// after the words are first seen. Each frame is looked at as it is drawn: in a
// ResizeObserver's callback, which comes after the frame's animation callbacks and its
// layout, just before its paint (a probe of the test's changes size at every frame). Run in
// the page.
export function watchLoadingWord(words) {
  const notice = document.getElementById("loading");
  const seen = (window.loadingWordSeen = { changes: [], frames: 0, lastFrames: null });
  const shown = () => !notice.hidden && notice.getClientRects().length > 0 && getComputedStyle(notice).visibility === "visible";
  const written = () => ["#plain", "#terminal .xterm-rows"].some((selector) => document.querySelector(selector)?.textContent.includes(words));
  const probe = document.body.appendChild(document.createElement("div"));
  probe.setAttribute("aria-hidden", "true");
  Object.assign(probe.style, { position: "fixed", left: "0", top: "0", height: "1px", width: "1px", visibility: "hidden" });
  const look = new ResizeObserver(() => {
    const now = { loading: shown(), written: written() };
    const last = seen.changes.at(-1);
    if (!last || last.loading !== now.loading || last.written !== now.written) seen.changes.push({ frame: seen.frames, ...now });
    if (now.written && seen.lastFrames === null) seen.lastFrames = 3;
    if (seen.lastFrames !== null && seen.lastFrames-- === 0) return void (look.disconnect(), probe.remove());
    ++seen.frames;
    requestAnimationFrame(() => (probe.style.width = probe.style.width === "1px" ? "2px" : "1px"));
  });
  look.observe(probe);
}

// The first run of letters, digits or signs that `program` writes.
export const firstWords = (program) => nativeOutput(program, "").toString().match(/\S+/)[0];

// The loading word went in the frame that drew the program's first words: no frame showed
// both, nor an empty box between them.
export async function checkLoadingWordFrames(page, program) {
  await page.waitFor(() => window.loadingWordSeen.lastFrames === -1, null, 20000,
                     `the first words of ${program} are not seen on the terminal, three frames on`);
  const { changes } = await page.evaluate(() => window.loadingWordSeen);
  const told = changes.map(({ frame, loading, written }) => `frame ${frame}: ${loading ? "loading" : "no loading"}, ${written ? "written" : "nothing"}`);
  assert.ok(changes[0].loading && !changes[0].written, `the loading word of ${program} is not what the box shows first: ${told}`);
  assert.deepEqual(changes.map(({ loading, written }) => [loading, written]), [[true, false], [false, true]],
                   `what the box shows as ${program} comes in: ${told.join("; ")}`);
}

// Answers typed while the program loads, its first turn shown (`turn`, or null): the turn
// stays, with their echo after it, as a terminal shows keys typed at its prompt.
export async function typedWhileLoading(page, turn, keys) {
  if (turn === null || !/^[^\x03\b⟦⟪]*$/.test(keys)) return;
  await page.evaluate(() => window.suite.rendered());
  const echo = keys.replace(/⏎/g, "\n").replace(/\x04/g, "");
  assert.equal(await page.evaluate(() => window.suite.screen().trimEnd()), (turn + echo).trimEnd(),
               "the screen after answers typed while it loads");
}

// The program has ended with `status` and never started: it wrote nothing, and once its
// module would have come, it still has not. A load that failed stays told on the terminal.
export async function endedWithNothing(page, program, status) {
  const said = () => ({ status: document.getElementById("state").textContent,
                        notice: document.getElementById("loading").hidden ? null : document.getElementById("loading").textContent,
                        announced: document.getElementById("announcement").textContent.split("\n").at(-1),
                        written: window.suite.digest().count, screen: window.suite.screen().trimEnd() });
  const failed = !status.endsWith("was stopped.");
  // On the screen, nothing of the program's, a first turn shown ahead of it gone too; of a
  // stop, its echo.
  const told = `${status} ${RUN_AGAIN}`;
  const wanted = { status: told, notice: failed ? status : null, announced: told, written: 0, screen: failed ? "" : "^C" };
  // Else the checks below tell what the page says instead.
  await page.waitFor((text) => window.suite.state === "finished" &&
                     document.getElementById("announcement").textContent.endsWith(text), told, 10000, "")
    .catch(() => {});
  assert.deepEqual(await page.evaluate(said), wanted, "at the end of a run that never started");
  assert.deepEqual(await page.evaluate(controls), { program, state: "finished", runAgain: true, endInput: false, stop: false },
                   "the controls at the end of a run that never started");
  await pause(1500);
  assert.deepEqual(await page.evaluate(said), wanted, "after the module would have come");
}

// A dialogue played without the terminal, in the page's plain view: once the server gives
// the terminal, it takes over with the same screen, and the keys where they were; or, the
// terminal "missing", the plain view stays.
export async function terminalTakesOver(page, faults, fault) {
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

// The page cannot run, and says so in the words `why`, in place of the programs: no program
// button and no terminal is shown, and the page is no application to a screen reader.
export async function saysItCannotRun(page, why) {
  const said = () => {
    const shown = (selector) => getComputedStyle(document.querySelector(selector)).display !== "none";
    return { notice: shown("#cannot-run") ? document.getElementById("why-not").textContent.replace(/\s+/g, " ").trim() : null,
             programs: shown("nav"), terminal: shown("#console"), role: document.body.getAttribute("role") };
  };
  await page.waitFor((wanted) => document.getElementById("why-not")?.textContent.replace(/\s+/g, " ").trim() === wanted,
                     why, 10000, "").catch(() => {}); // else the checks below tell what it says instead
  const found = await page.evaluate(said);
  assert.equal(found.notice, why, "what the page says of why it cannot run");
  assert.deepEqual({ programs: found.programs, terminal: found.terminal }, { programs: false, terminal: false },
                   "what the page shows beside its notice");
  // A screen reader reads the notice as a page's, in browse mode, not as an application's.
  assert.equal(found.role, null, "the role of the page that cannot run");
}

// The programs' modules that the page fetched more than once: none, where no load failed or
// was stopped (the opening one is fetched as the page is parsed, and taken over); run in
// the page.
export function fetchedTwice() {
  const modules = performance.getEntriesByType("resource").map(({ name }) => name).filter((name) => name.endsWith(".wasm"));
  return modules.filter((name, at) => modules.indexOf(name) !== at);
}
