// The page: the program buttons, the terminal, the typing field of a touch screen and the
// controls. Each program runs as the same WebAssembly module that the tests run under
// Node.js (runner.js); the terminal's keys go through a line discipline (line.js) and the
// program's output reaches the terminal at the pace it renders (output.js). The terminal
// comes once the first program's module is in; till then a plain view stands for it
// (plain.js).
import { copyText } from "./clipboard.js";
import { LineDiscipline } from "./line.js";
import { LoadFailed, load, loadEarly, loaded } from "./loader.js";
import { Record, TerminalOutput } from "./output.js";
import { PlainView } from "./plain.js";
import { PROGRAMS, opening } from "./programs.js";
import { Run } from "./runner.js";
import { Screen } from "./screen.js";
import { Stopped } from "./stopped.js";
import { Transcript } from "./transcript.js";
import { showToTest } from "./suite.js";
import { keepOffline, newVersion } from "./versions.js";

// What opening.js began, and hands on.
const start = window.pageStart;
start?.arrived(); // where it did not come, opening.js says so
const cannotRun = () => start?.cannotRun() ?? false;

// The opening program's module, whose fetch and compile opening.js began, is taken over
// while the page sets up.
if (!cannotRun()) loadEarly(opening[0]);

// The page came with its first question, which its first frame draws: the rest is set up
// after that frame, not before it.
if (document.getElementById("plain").dataset.foretold === opening[0])
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));

const $ = (id) => document.getElementById(id);

// The terminal's font, the style sheet's for the window's width, at the size it is drawn.
const fontOf = (property) => getComputedStyle(document.documentElement).getPropertyValue(property).trim();
const fontSize = () => start?.fontSize() ?? parseFloat(fontOf("--terminal-font-size"));

const transcript = new Transcript($("log"), $("announcement"));
const plain = new PlainView($("plain"), $("keys"), (keys) => type(keys));
const screen = new Screen(plain, transcript);
let terminal = null; // xterm.js's, once it is in

let current = null; // the program on screen: { name, line, run, record }

// The keys for the program on screen; those typed before the first one starts wait for it.
// Once it has ended they reach no dialogue: Enter runs it again, as Run again does, and what
// follows it goes to the new run.
let early = "";
function type(keys) {
  if (typedSinceOpen !== null) typedSinceOpen += keys;
  if (reloading) start?.keepTyped(typedSinceOpen); // until the page is gone
  if (!current) return void (early += keys);
  if (!current.ended && current.ahead !== null) return void (current.ahead += keys);
  if (!current.ended) return current.line.type(keys);
  const enter = keys.search(/[\r\n]/);
  if (enter < 0) return;
  $("again").onclick();
  type(keys.slice(enter + 1));
}
// What was typed before the first program, once: before the page was set up (opening.js), then
// since.
const typedBefore = () => {
  const typed = (start?.takeTyped() ?? "") + early;
  early = "";
  return typed;
};

// What the page's test and bench/run read of it (suite.js).
let state = "starting"; // "running", "waiting" (for an answer), "finished", and the rest below
showToTest({
  state: () => state,
  terminal: () => terminal,
  current: () => current,
  plain,
  screen,
  transcript,
  // bench/run's floor: the screen cleared of any program, for bytes written as one would.
  clear() {
    current?.stop();
    current = null;
    screen.clear();
  },
});

// The state, "running", "waiting" (for an answer) or "finished", and the status line.
function show(now, text) {
  state = now;
  if ($("state").textContent !== text) $("state").textContent = text;
  $("again").hidden = state !== "finished";
  $("end").disabled = $("stop").disabled = state === "finished";
}

// The program waits for an answer, or has ended: the status says so, and what it wrote since
// it last waited is announced, then the status.
function turn(now, text) {
  loadingSaid(current);
  screen.unforetell(); // what the program did not write of a first turn shown ahead of it
  show(now, text);
  transcript.turn(text);
  if (now === "waiting") {
    markFirstQuestion();
    markOnce("program asked");
  }
  afterFirstTurn();
}

// `then()`, in the frame that draws what has been written so far.
const whenDrawn = (then) => screen.rendered().then(() => requestAnimationFrame(then));

// The first question on the screen with the keys going to the program, for whatever times
// the page (bench/page.mjs), marked in the frame that draws it (by opening.js, where the
// page came with it); and the program's own first wait for an answer.
const marked = new Set();
function markOnce(name) {
  if (marked.has(name) || performance.getEntriesByName(name).length > 0) return;
  marked.add(name);
  whenDrawn(() => performance.mark(name));
}
const markFirstQuestion = () => markOnce("first question");

// Once the first turn is drawn, the worker is registered (versions.js) and the page's
// manifest and home-screen icon linked: a browser asks for the icons as soon as it finds
// them, and starts the worker, and on a slow link they would take their share of it from
// the first turn, on a busy processor their share of its time. (The tab's icon is linked as
// the page comes, a few hundred bytes, which browsers ask for after the page: else they
// ask the host for /favicon.ico.)
let turned = false;
function afterFirstTurn() {
  if (turned) return;
  turned = true;
  whenDrawn(() => setTimeout(() => {
    keepOffline();
    linkIcons();
  }));
}

function linkIcons() {
  const link = (attributes) => Object.assign(document.createElement("link"), attributes);
  document.head.append(link({ rel: "manifest", href: "manifest.webmanifest" }),
                       link({ rel: "apple-touch-icon", href: "icons/192.png" }));
}

// How the run ended, and how to run it again.
const AGAIN = "Press Enter to run it again.";
const verdict = (name, status) => `${ending(name, status)} ${AGAIN}`;

function ending(name, status) {
  if (status instanceof Stopped) return `${name} was stopped.`;
  if (status instanceof LoadFailed) return status.message;
  if (typeof status === "number") return `${name} has finished (exit status ${status}).`;
  console.error(status);
  return `${name} failed: ${status.message}`;
}

async function run(name) {
  current?.stop();
  // `ahead`: keys that wait for the program's first question, or null.
  const thisRun = { name, record: new Record(), loading: new AbortController(), ahead: null };
  // Stop and Ctrl-C end the load too: a program stopped while it loads never starts.
  thisRun.stop = () => {
    thisRun.loading.abort();
    thisRun.run?.stop();
  };
  let ended;
  thisRun.done = new Promise((resolve) => (ended = resolve));
  current = thisRun;
  // After whatever the last program left to render; the first turn that the page came with
  // stays for its program to write.
  if (!screen.foretells(name)) screen.clear();
  thisRun.line = new LineDiscipline((text) => screen.write(text), () => thisRun.stop());
  followTurns(thisRun);
  let status;
  try {
    const module = await loadFor(thisRun);
    thisRun.run = new Run(module, thisRun.line, new TerminalOutput(screen, thisRun.record, () => loadingSaid(thisRun)));
    status = await thisRun.run.start();
  } catch (error) {
    status = error;
  }
  thisRun.ended = true;
  if (current === thisRun) {
    const from = document.activeElement;
    turn("finished", verdict(name, status));
    // End input and Stop are disabled now: a keyboard there goes on to Run again.
    if (from === $("end") || from === $("stop")) $("again").focus();
  }
  ended();
}

// The run's module. While it loads, the status and the terminal say so, and a screen
// reader hears it if the load is slow; a load that fails stays told on the terminal.
async function loadFor(thisRun) {
  const { name } = thisRun;
  const notice = $("loading");
  const word = `Loading ${name}…`;
  const said = !notice.hidden && notice.textContent === word; // as the page came (opening.js)
  notice.hidden = true;
  if (loaded(name)) {
    show("running", `${name} is running.`);
    return load(name, thisRun.loading.signal);
  }
  show("loading", word);
  if (!said) {
    notice.textContent = word;
    notice.className = "";
  }
  notice.hidden = screen.foretells(name); // its first question is on screen already
  const slow = setTimeout(() => transcript.turn(word), 1000);
  let module = null;
  try {
    module = await load(name, thisRun.loading.signal);
    if (current === thisRun) show("running", `${name} is running.`);
    return module;
  } catch (error) {
    if (current === thisRun && error instanceof LoadFailed) {
      notice.textContent = error.message;
      notice.className = "failed";
      notice.hidden = false;
    }
    throw error;
  } finally {
    clearTimeout(slow);
    if (!module) loadingGone(thisRun); // a loaded one's, once it writes or asks
    openTerminalSoon();
  }
}

// The terminal's word that `thisRun` loads goes, unless the load failed: it stays until the
// program has written or asked, and goes in the frame that draws that, so that no frame
// shows an empty box between them, nor the word over what the program wrote.
const loadingSaid = (thisRun) => whenDrawn(() => loadingGone(thisRun));

function loadingGone(thisRun) {
  const notice = $("loading");
  if (current === thisRun && notice.className !== "failed") notice.hidden = true;
}

// The terminal, asked for once a program's module is in or has failed, in the frame after
// it, so that it neither shares a slow link with the module nor delays the program's
// first question on a fast one; and not before the page's load, which a module or a style
// sheet asked for earlier holds back until it is in (in every engine), and with it what a
// screen reader is first told (announcement.js). Should it fail to load, the plain view stays.
let terminalAsked = false;
function openTerminalSoon() {
  if (terminalAsked) return;
  terminalAsked = true;
  const soon = () => requestAnimationFrame(() => setTimeout(openTerminal));
  if (document.readyState === "complete") soon();
  else addEventListener("load", soon, { once: true });
}

// A style sheet linked, once it is in.
function styleSheet(href) {
  return new Promise((resolve, reject) => {
    const link = Object.assign(document.createElement("link"), { rel: "stylesheet", href });
    link.onload = resolve;
    link.onerror = () => reject(new Error(`${href} could not be loaded`));
    document.head.append(link);
  });
}

async function openTerminal() {
  let makeTerminal, openIn;
  try {
    [{ makeTerminal, openIn }] = await Promise.all([import("./terminal.js"), styleSheet("vendor/xterm/xterm.css")]);
  } catch (error) {
    console.error(error);
    screen.plainOnly();
    return;
  }
  const made = makeTerminal(fontOf("--terminal-font"), fontSize());
  openIn(made.terminal, $("terminal"));
  made.terminal.onData(type);
  leaveToTouchTyping(made.terminal.textarea);
  // While the plain view's field stands in its place, the terminal's own is no second field
  // of the same name to a screen reader, until it has the keys, and the terminal draws its
  // cursor as one with the keys, as the plain view did.
  const field = made.terminal.textarea;
  field.tabIndex = -1;
  field.setAttribute("aria-hidden", "true");
  field.addEventListener("focus", () => field.removeAttribute("aria-hidden"));
  made.terminal.options.cursorInactiveStyle = "block";
  screen.attach(made.terminal, made.fit, () => {
    terminal = made.terminal;
    new ResizeObserver(() => screen.fit()).observe($("terminal"));
  }, () => {
    field.tabIndex = 0;
    field.removeAttribute("aria-hidden");
    made.terminal.options.cursorInactiveStyle = "outline";
  });
}

// Each time the program waits for an answer, a turn ends. Once answered, the status says it
// runs only if it has not asked again in a moment, so that it does not flicker at each answer;
// a screen reader hears it then, once, with what the program wrote meanwhile.
function followTurns(thisRun) {
  let running = null;
  thisRun.line.onWait = () => {
    if (current !== thisRun) return;
    clearTimeout(running);
    turn("waiting", `${thisRun.name} is waiting for your answer.`);
    const keys = thisRun.ahead;
    thisRun.ahead = null;
    if (keys) queueMicrotask(() => thisRun.line.type(keys)); // once the program waits for them
  };
  thisRun.line.onSend = () => {
    clearTimeout(running);
    running = setTimeout(() => {
      if (current !== thisRun || state !== "waiting") return;
      const text = `${thisRun.name} is running.`;
      show("running", text);
      transcript.turn(text);
    }, 1000);
  };
}

// Where the user types: the terminal, or on a touch screen the typing field.
const typing = () => (touching() ? $("line") : terminal ?? plain);

// `byUser`: a button was clicked, and the keys go to the new run from then on (the Run
// again button hides itself, and would take the focus with it).
function choose(name, description, byUser) {
  if (byUser) nameInAddress(name);
  for (const button of document.querySelectorAll("nav button"))
    button.setAttribute("aria-pressed", String(button.dataset.program === name));
  $("what").textContent = description;
  $("again").onclick = () => {
    typing().focus();
    run(name);
  };
  if (byUser || !touching()) typing().focus();
  run(name);
}

// The address names the program on screen, so that it opens what the page shows: a program
// chosen is a new entry of the tab's history, as a link to it would be, and back and forward
// go through those chosen. A name typed into the address, or reached by back or forward,
// chooses that program; the site's address alone is gradepoint's; any other word after "#"
// (an anchor of the page's) leaves the program as it is.
const named = () => (location.hash === "" ? PROGRAMS[0] : PROGRAMS.find(([name]) => `#${name}` === location.hash));

function nameInAddress(name) {
  if (named()?.[0] === name) return;
  try {
    history.pushState(null, "", `#${name}`);
  } catch {
    // a page whose history cannot be written (an opaque origin's): the address stays
  }
}

function followAddress() {
  const found = named();
  if (found && found[0] !== current?.name) choose(...found, true);
}

// On a touch screen the user types into a plain field: a touch keyboard types into the
// terminal poorly, and has no Ctrl key (the buttons stand for Ctrl-D and Ctrl-C).
const touching = () => document.body.classList.contains("touch");

function useTouch() {
  if (touching()) return;
  document.body.classList.add("touch");
  for (const field of document.querySelectorAll("#terminal textarea")) field.setAttribute("inputmode", "none");
  // The terminal, or its plain view, had the keys before the touch.
  if (document.activeElement === terminal?.textarea || plain.hasFocus()) $("line").focus();
}

// A field of the terminal's (its own, or its plain view's: the textareas in its box) on a
// touch screen brings up no keyboard of its own, and hands the focus on to the typing field.
function leaveToTouchTyping(field) {
  if (touching()) field.setAttribute("inputmode", "none");
  field.addEventListener("focus", () => {
    if (touching()) $("line").focus();
  });
}

function setUpTyping() {
  const field = $("line");
  $("typing").onsubmit = (event) => {
    event.preventDefault();
    type(`${field.value}\r`);
    field.value = "";
  };
  $("end").onclick = () => {
    type(`${field.value}\x04`);
    field.value = "";
  };
  $("stop").onclick = () => type("\x03");
  // The buttons leave the typing where it was, in the terminal or in the field.
  for (const button of document.querySelectorAll(".keep-focus"))
    button.addEventListener("mousedown", (event) => event.preventDefault());
  if (matchMedia("(any-pointer: coarse)").matches) useTouch();
  document.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "touch") useTouch();
  }, { capture: true });
  leaveToTouchTyping($("keys"));
}

// The whole dialogue as text, to paste elsewhere: a button's, for the keyboard, a finger and a
// screen reader alike, which says once what it did.
let copiedSaid = null; // the timer that takes the word away
function copyDialogue() {
  const copied = copyText(transcript.text());
  const said = $("copied");
  said.textContent = copied ? "The dialogue is copied." : "This browser let the page copy nothing.";
  clearTimeout(copiedSaid);
  copiedSaid = setTimeout(() => (said.textContent = ""), 5000);
}

// The page is as high as what the window shows, which a touch keyboard makes smaller; a
// pinch zoom shows less of the page too, but by its scale, and leaves it as it was. At
// another width the font is the one a load at that width has (the style sheet's).
function fitToWindow() {
  const view = window.visualViewport;
  const height = Math.min(window.innerHeight, view ? view.height * view.scale : Infinity);
  document.documentElement.style.setProperty("--page-height", `${height}px`);
  if (!terminal) {
    start?.spaceText();
    return plain.scrollToEnd();
  }
  if (terminal.options.fontSize !== fontSize()) {
    terminal.options.fontSize = fontSize();
    screen.fit();
  }
}

// The page before any program runs. The keys go to the terminal from the first moment: a
// screen reader that finds the focus in it when the page has loaded lets the keys through,
// where one that was reading the page when the focus moved may keep them for itself.
function setUp() {
  fitToWindow();
  // A zoomed view may tell of its new size a frame after the window does, or before.
  const fitNowAndNext = () => {
    fitToWindow();
    requestAnimationFrame(fitToWindow);
  };
  window.addEventListener("resize", fitNowAndNext);
  window.visualViewport?.addEventListener("resize", fitNowAndNext);
  // The buttons are in the page as it comes (web/first-view.mjs).
  for (const [name, description] of PROGRAMS)
    document.querySelector(`nav button[data-program="${name}"]`).onclick = () => choose(name, description, true);
  window.addEventListener("hashchange", followAddress);
  window.addEventListener("popstate", followAddress);
  setUpTyping();
  $("copy").onclick = copyDialogue;
  if (!touching()) plain.focus();
}

// The program opens with what was typed before it (opening.js kept what came before the
// page was set up). What is typed from then on is kept too, until it is known whether a new
// version takes over, which the page then opens with. The keys kept through a load that a
// new version took over were typed at the question of the program before it: they, and all
// typed after them, wait for this one's first question.
let typedSinceOpen = null;
function open() {
  const kept = start?.takeKept() ?? "";
  const typed = kept + typedBefore();
  typedSinceOpen = typed;
  choose(...opening);
  if (kept) current.ahead = typed;
  else if (typed) current.line.type(typed);
}

// A new version that waits takes over the page as it runs, where no other page of the site
// is open: the page loads again from it, and its program is typed what was typed here, up
// to the moment the page is gone. It does not where another program has been chosen
// meanwhile, whose keys would go to the one the address names. Where another page of the
// site is open, the page runs on, and says that the new version opens at a load once the
// others are closed.
let reloading = false;
async function whenNewVersion() {
  const outcome = await newVersion();
  const same = current?.name === opening[0];
  if (outcome === "taken over" && same) {
    reloading = true;
    start?.keepTyped(typedSinceOpen);
    location.reload();
    return;
  }
  if (outcome !== null) {
    $("version").textContent = "A new version of this page is ready. It opens at a load of the page once the site's " +
      "other tabs are closed.";
  }
  typedSinceOpen = null;
}

if (cannotRun()) {
  state = "cannot run"; // as opening.js says
} else if (typeof WebAssembly !== "object") {
  $("console").hidden = true;
  $("unsupported").hidden = false;
  state = "unsupported";
} else {
  setUp();
  open();
  whenNewVersion();
}
