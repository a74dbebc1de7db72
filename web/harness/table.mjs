// The lines of the page's test, one a case: the program, the window, how it is typed, and the
// dialogue, in the words of this file. This is where a case is added; test.mjs plays every
// line in each engine, and the modules it names check what each line must show.

const LAPTOP = { width: 1280, height: 800 };
const WIDE = { width: 1366, height: 768 };
const PHONE = { width: 390, height: 844 };
const TURNED = { width: 844, height: 390 };
const KEYBOARD_OPEN = { width: 390, height: 460 }; // a phone with its touch keyboard up
const TABLET = { width: 820, height: 1180 };
const NARROW = { width: 320, height: 640 };
const ZOOMED = { width: 640, height: 400 }; // a laptop's window with the page zoomed to 200 %
const NARROW_LAPTOP = { width: 480, height: 800 }; // where gradepoint's first line wraps

// Stands for a prompt: two looks a moment apart see the program's output grow.
export const WRITING = Symbol("writing");
// Stands for a prompt: the page says that the program loads, on the status line, on the
// terminal and, the load being slow, to a screen reader. The keys are typed while it
// loads, and then the program's module comes.
export const LOADING = Symbol("loading");
// Stands for a prompt: the program has ended with `status`, having written nothing, and
// writes nothing after; then the server is mended (see failing below).
const ended = (status) => ({ status });
// Stands for a prompt: the program has ended, and the status says how to run it again: the
// words after how it ended. The keys typed then, up to ENTER, reach nothing and show nothing.
export const ENDED = Symbol("ended");
export const RUN_AGAIN = "Press Enter to run it again.";

// What a step does besides typing: a paste, a program button, Run again, another window.
const paste = (text) => `⟦${text}⟧`;
const choose = (program) => `⟪${program}⟫`;
const AGAIN = "⟪again⟫";
const resize = ({ width, height }) => `⟪${width}x${height}⟫`;
const ZOOM = "⟪zoom⟫"; // a pinch zoom to twice the size
// Enter typed once the program has ended, which runs it again.
const ENTER = "⟪enter⟫";
// The screen's lines from the last that begins with `from` to the next that begins with `to`,
// selected with the mouse, then Ctrl-C: they are copied, and the program runs on.
const copy = (from, to) => `⟪copy:${from}…${to}⟫`;
// The address: #name typed into it (a name of no program's too), back and forward, and the
// program that they must choose.
const address = (name) => `⟪#${name}⟫`;
const back = (program) => `⟪back:${program}⟫`;
const forward = (program) => `⟪forward:${program}⟫`;
// Tab until a button has the focus, then Enter.
const byKeyboard = (id) => `⟪key:${id}⟫`;
// Lines where axe looks at the page, while the program waits for the first answer and at
// the end.
const audited = (line) => Object.assign(line, { audit: true });
// Lines where Copy all is pressed at the end, as the line types: it copies the dialogue.
const copiedWhole = (line) => Object.assign(line, { copyAll: true });
// Lines printed at the end, in the engines whose automation prints (Chromium and Firefox).
const printed = (line) => Object.assign(line, { print: true, engines: ["chromium", "firefox"],
                                                why: "WebKit's WebDriver cannot print" });
// Lines in a browser of their own with a reader's settings (engines.mjs), where its automation
// sets them: the terminal follows them, at the first prompt (reader.mjs).
const readerSets = (settings) => (line) => Object.assign(line, { settings, engines: ["chromium", "firefox"],
                                                                 why: "WebKit's WebDriver sets no reader's settings" });
// Lines where a screenshot at the first prompt shows the terminal's focus ring and the chosen
// program (view.mjs).
const looked = (line) => Object.assign(line, { looked: true });
// A line played in Chromium alone, which tells what the page holds: 200 MB take Firefox and WebKit
// one to two minutes each here, and the line of lettertri 5000 checks all else it would.
const heapOnly = (line) => Object.assign(line, { engines: ["chromium"] });
// Lines on a server of their own, a new origin with a worker of its own, which answers as
// a static host does, letting the browser keep each file for an hour, and is stopped
// for good once the worker keeps the site, and the page loaded again: `updated` first
// starts it again on the site rebuilt with its page's title changed (see rebuilt() in
// worker.mjs), and loads the page until it shows it.
const offline = (line) => Object.assign(line, { worker: "offline" });
const updated = (line) => Object.assign(line, { worker: "updated" });
// Lines on a server of their own, on a slow link (1.6 Mbit/s and 150 ms a request), which
// holds the programs' modules until the step LOADING has typed its keys.
const SLOW_LINK = { bitsPerSecond: 1.6e6, latency: 150 };
const paced = (line) => Object.assign(line, { link: SLOW_LINK, held: "all" });
// The same, holding only the modules of the programs chosen after the line's first.
const pacedChoice = (line) => Object.assign(line, { link: SLOW_LINK, held: "chosen" });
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
// Lines on a server of their own that has the site in a folder of the host, where "/" is
// another site's: the page asks for nothing outside it, its worker neither.
const inFolder = (line) => Object.assign(line, { folder: "/course/arithmetic/" });
// Lines where the page must be the top of its tab, which WebKit's are not here.
const atTheTop = (line) => Object.assign(line, { engines: ["chromium", "firefox"],
                                                 why: "WebKit's page is in a frame of the test's own (engines.mjs)" });
// Lines with the site's page opened as a file.
const asFile = (line) => Object.assign(line, { file: true });
// Stands for a whole line: the page cannot run, and says so in the words `why`, in place of
// the programs, whose buttons and terminal are not shown.
const cannot = (why) => ({ cannot: why });
const NO_SCRIPT = "They run with JavaScript, which this browser has turned off or this site's server refuses. Turn " +
  "JavaScript on for this site; if it is on, the site's host must let the page's own scripts run (the page's README " +
  "gives the header to send).";
const REFUSED = "The site's server refuses the page's own scripts (its Content-Security-Policy). The page's README " +
  "gives the header that lets them run.";
const MISSING = "A script of the page's could not be loaded. Load the page again; if this stays, the site on the " +
  "server is incomplete.";
const HOST_SANDBOX = "The site's server sends this page in a sandbox, which keeps it from loading its programs. Its " +
  "host must send it with none, or with allow-scripts allow-same-origin.";
const AS_FILE = "This page is a file on this computer (its address begins with file:), and a browser does not let " +
  "such a page load its programs. Open it from a web server instead: in its folder, python3 -m http.server 8000, " +
  "then http://localhost:8000/.";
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
export const DIALOGUES = [
  looked(audited(["gradepoint", LAPTOP, "keys", "theory course :", "4\n", "lab course :", "2\n", "theory course grade point :", "4\n", "lab course grade point :", "3.75\n", "theory course grade point :", "3.5\n", "lab course grade point :", "3.25\n", "theory course grade point :", "3\n", "fourth theory course grade point", "2.75\n"])),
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
  copiedWhole(["signtest", TABLET, "touch", "confused number...", "0⏎"]),
  audited(["factorlist", NARROW, "touch", "divisor number", "1⏎", "limit...", "6⏎"]),
  ["durasplit", ZOOMED, "keys", "number of the day...", "731\n"],
  ["factorlist", WIDE, "keys", "divisor number", "2\n", "limit...", "720\n", "by...Please enter your limit...", "6\n"], // a turn of more lines than are said
  stillCursor(["arithloop", LAPTOP, "keys", "calculator :", "1\n", "first number....", "9\n", "second number....", "4\n", "operator..", "%\n"]),
  copiedWhole(looked(["signtest", LAPTOP, "tab", "confused number...", "1" + byKeyboard("stop") + byKeyboard("again"), "confused number...", "-⇤\t5\n"])),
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
  paced(["gradepoint", LAPTOP, "keys", LOADING, "4\n2\n", "theory course grade point :", "4\n", "lab course grade point :", "3\n", "theory course grade point :", "2 1 0 4\n"]), // answers typed under its first turn while it loads
  paced(["durasplit", LAPTOP, "pointer", LOADING, choose("gradepoint") + choose("signtest"), "confused number...", "7\n"]),
  pacedChoice(["sqrtloop", PHONE, "touch", "root finding", choose("lettertri"), LOADING, "\x03", ended("lettertri was stopped."), AGAIN, "targeted number....", "4⏎"]), // chosen while the last one waits, and stopped while it loads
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
  installable(inFolder(["factorlist", PHONE, "touch", "divisor number", "1⏎", "limit...", "12⏎" + choose("sqrtloop"), "root finding", "1⏎", "number...", "81⏎"])),
  scriptsOff(["gradepoint", LAPTOP, "keys", cannot(NO_SCRIPT)]),
  underPolicy("script-src 'none'")(["signtest", PHONE, "touch", cannot(NO_SCRIPT)]),
  underPolicy((address) => `default-src 'self'; script-src ${address}opening.js`)(["gradepoint", LAPTOP, "keys", cannot(REFUSED)]),
  without("/app.js")(["durasplit", LAPTOP, "keys", cannot(MISSING)]),
  atTheTop(underPolicy("sandbox allow-scripts")(["signtest", LAPTOP, "keys", cannot(HOST_SANDBOX)])), // a host's sandbox, not a frame's
  asFile(["sqrtloop", LAPTOP, "keys", cannot(AS_FILE)]),
  // Copy, print and the address, as on any page; the keys once a program has ended.
  copiedWhole(["gradepoint", NARROW_LAPTOP, "keys", "theory course :", copy("This program only", "Grade ") + "4\n", "lab course :", "2\n", "theory course grade point :", copy("Please type", "Please input") + "4 3.75 3.5 3.25 3 2.75\n"]),
  printed(["gradepoint", LAPTOP, "keys", "theory course :", "4\n", "lab course :", "2\n", "theory course grade point :", "4 3.75 3.5 3.25 3 2.75\n"]),
  printed(["lettertri", PHONE, "touch", "targeted number....", "100⏎"]), // pages of it
  ["arithloop", LAPTOP, "keys", "calculator :", choose("signtest"), "confused number...", address("arithloop"), "calculator :", back("signtest"), "confused number...", forward("arithloop"), "calculator :", address("dialogue") + "1\n", "first number....", "6\n", "second number....", "7\n", "operator..", "*\n"],
  ["signtest", LAPTOP, "keys", "confused number...", "7\n", ENDED, "7hello\b\x04\x03" + ENTER, "confused number...", "-3\n"],
  readerSets({ minimumFontSize: 20 })(["gradepoint", LAPTOP, "keys", "theory course :", "4\n", "lab course :", "2\n", "theory course grade point :", "4 3 2 1 0 4\n"]),
  readerSets({ minimumFontSize: 20 })(["gradepoint", PHONE, "touch", "theory course :", "4⏎", "lab course :", "\x03"]),
  readerSets({ forcedColours: true })(["gradepoint", LAPTOP, "keys", "theory course :", "4\n", "lab course :", "2\n", "theory course grade point :", "\x03"]),
  pinched(["gradepoint", PHONE, "touch", "theory course :", ZOOM + "4⏎", "lab course :", "2⏎", "theory course grade point :", "4⏎", "lab course grade point :", resize(KEYBOARD_OPEN) + "3⏎", "theory course grade point :", resize(PHONE) + "2 1 0 4⏎"]),
  // Chosen while the last one waits, the terminal in, and typed while it loads: the loading
  // word goes in the frame that draws what it writes (network.mjs).
  pacedChoice(["signtest", LAPTOP, "keys", "confused number...", choose("durasplit"), LOADING, "400\n"]),
];

// The programs, in the order of their buttons.
export const PROGRAMS = ["gradepoint", "arithloop", "durasplit", "factorlist", "signtest", "lettertri", "sqrtloop"];
