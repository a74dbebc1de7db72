// Each program runs as the same WebAssembly module that the tests run under Node.js. Its
// reads of standard input wait for the user's Enter with the program's stack suspended
// (JavaScript Promise Integration); everything else is the WASI shim's.
import { Terminal } from "./vendor/xterm/xterm.mjs";
import { FitAddon } from "./vendor/xterm/addon-fit.mjs";
import { ConsoleStdout, Fd, WASI, WASIProcExit, wasi } from "./vendor/browser_wasi_shim/index.js";

const PROGRAMS = [
  ["gradepoint", "Shows the QUARVEL grading scale and works out a weighted CGPA of four theory and two lab courses (type 4 and 2, then six grade points)."],
  ["arithloop", "A calculator for a chosen number of passes: two integers and an operator, + - * / or %."],
  ["durasplit", "Splits a number of days into years of 365 days, months of 30 days and days."],
  ["factorlist", "Lists every positive divisor of each of a chosen number of integers."],
  ["signtest", "Tells whether an integer is zero, negative or positive."],
  ["lettertri", "Prints a triangle of S and Z rows for an even number; refuses odd ones."],
  ["sqrtloop", "Writes the square root of each of a chosen number of integers."],
];

const encoder = new TextEncoder();

// Standard input as a terminal gives it: the line is edited here and reaches the program
// when Enter is pressed; Ctrl-D ends the input (or sends a line without its line end).
class Keyboard extends Fd {
  constructor(echo) {
    super();
    this.echo = echo;
    this.line = [];
    this.ready = new Uint8Array(0);
    this.ended = false;
    this.wake = null;
  }

  fd_fdstat_get() {
    const stat = new wasi.Fdstat(wasi.FILETYPE_CHARACTER_DEVICE, 0);
    stat.fs_rights_base = BigInt(wasi.RIGHTS_FD_READ);
    return { ret: wasi.ERRNO_SUCCESS, fdstat: stat };
  }

  fd_filestat_get() {
    return { ret: wasi.ERRNO_SUCCESS, filestat: new wasi.Filestat(0n, wasi.FILETYPE_CHARACTER_DEVICE, 0n) };
  }

  // Up to `size` bytes of what was sent; none, once, for an end of input.
  fd_read(size) {
    const data = this.ready.slice(0, size);
    this.ready = this.ready.slice(data.length);
    if (data.length === 0) this.ended = false;
    return { ret: wasi.ERRNO_SUCCESS, data };
  }

  // Resolves when a read has something to give.
  wait() {
    if (this.ready.length > 0 || this.ended) return Promise.resolve();
    return new Promise((resolve, reject) => (this.wake = { resolve, reject }));
  }

  type(keys) {
    if (keys.startsWith("\x1b")) return; // arrows and other keys with no use here
    for (const key of keys) {
      if (key === "\r" || key === "\n") {
        this.echo("\r\n");
        this.send(this.line.join("") + "\n");
      } else if (key === "\x7f" || key === "\b") {
        if (this.line.length > 0) {
          this.line.pop();
          this.echo("\b \b");
        }
      } else if (key === "\x04") {
        if (this.line.length === 0) this.ended = true;
        this.send(this.line.join(""));
      } else if (key === "\x03") {
        this.echo("^C");
        this.wake?.reject(new Error("stopped"));
        this.wake = null;
      } else if (key >= " ") {
        this.line.push(key);
        this.echo(key);
      }
    }
  }

  send(text) {
    this.line = [];
    const bytes = encoder.encode(text);
    const joined = new Uint8Array(this.ready.length + bytes.length);
    joined.set(this.ready);
    joined.set(bytes, this.ready.length);
    this.ready = joined;
    if (this.ready.length > 0 || this.ended) {
      this.wake?.resolve();
      this.wake = null;
    }
  }
}

const terminal = new Terminal({
  convertEol: true, // the programs end lines with "\n" alone
  cursorBlink: true,
  fontFamily: "ui-monospace, 'DejaVu Sans Mono', monospace",
  fontSize: window.innerWidth < 500 ? 12 : 15, // a phone shows the grading scale's rows whole
  scrollback: 10000,
  theme: { background: "#000000" },
});
const fit = new FitAddon();
terminal.loadAddon(fit);

const modules = new Map();
let keyboard = null;
let current = null;

// What the page shows its test: the bytes the program wrote, its state and the screen.
window.suite = {
  output: [],
  state: "idle",
  screen() {
    const buffer = terminal.buffer.active;
    const lines = [];
    for (let y = 0; y < buffer.length; ++y) lines.push(buffer.getLine(y).translateToString(true));
    return lines.join("\n");
  },
};

function show(state, text) {
  window.suite.state = state;
  document.getElementById("state").textContent = text;
  document.getElementById("again").hidden = state === "running";
}

async function load(name) {
  if (!modules.has(name)) {
    const response = await fetch(`programs/${name}.wasm`);
    if (!response.ok) throw new Error(`programs/${name}.wasm: ${response.status}`);
    modules.set(name, await WebAssembly.compile(await response.arrayBuffer()));
  }
  return modules.get(name);
}

async function run(name) {
  const thisRun = {};
  current = thisRun;
  terminal.reset();
  terminal.focus();
  window.suite.output = [];
  show("running", "Running");
  const typing = new Keyboard((text) => terminal.write(text));
  keyboard = typing;
  const output = new ConsoleStdout((bytes) => {
    window.suite.output.push(...bytes);
    terminal.write(bytes);
  });
  const errors = new ConsoleStdout((bytes) => terminal.write(bytes));
  const shim = new WASI([name], [], [typing, output, errors]);
  const readSome = shim.wasiImport.fd_read;
  const imports = {
    wasi_snapshot_preview1: {
      ...shim.wasiImport,
      fd_read: new WebAssembly.Suspending(async (fd, ...rest) => {
        if (fd === 0) await typing.wait();
        return readSome(fd, ...rest);
      }),
    },
  };
  let status;
  try {
    const instance = await WebAssembly.instantiate(await load(name), imports);
    shim.inst = instance;
    await WebAssembly.promising(instance.exports._start)();
    status = 0;
  } catch (error) {
    if (error instanceof WASIProcExit) status = error.code;
    else if (error.message === "stopped") status = "stopped";
    else {
      console.error(error);
      status = `failed: ${error.message}`;
    }
  }
  if (current !== thisRun) return; // another program was started meanwhile
  keyboard = null;
  show("finished",
       status === "stopped" ? `${name} was stopped.`
       : typeof status === "number" ? `${name} has finished (exit status ${status}).`
       : `${name} ${status}`);
}

function choose(name, description) {
  for (const button of document.querySelectorAll("nav button"))
    button.setAttribute("aria-pressed", String(button.dataset.program === name));
  document.getElementById("name").textContent = name;
  document.getElementById("what").textContent = description;
  document.getElementById("again").onclick = () => run(name);
  keyboard?.wake?.reject(new Error("stopped"));
  run(name);
}

function start() {
  const supported = typeof WebAssembly === "object" &&
    typeof WebAssembly.Suspending === "function" && typeof WebAssembly.promising === "function";
  if (!supported) {
    document.getElementById("unsupported").hidden = false;
    window.suite.state = "unsupported";
    return;
  }
  const nav = document.getElementById("programs");
  for (const [name, description] of PROGRAMS) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = name;
    button.dataset.program = name;
    button.title = description;
    button.onclick = () => choose(name, description);
    nav.append(button);
  }
  document.getElementById("console").hidden = false;
  terminal.open(document.getElementById("terminal"));
  terminal.onData((keys) => keyboard?.type(keys));
  fit.fit();
  new ResizeObserver(() => fit.fit()).observe(document.getElementById("terminal"));
  const asked = PROGRAMS.find(([name]) => `#${name}` === location.hash) ?? PROGRAMS[0];
  choose(...asked);
}

start();
