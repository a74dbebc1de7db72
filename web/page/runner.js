// Runs a program's WebAssembly module in the page's own thread, suspending it where it must
// wait: in a read of standard input until the user has sent a line, in a write while the
// terminal is behind, and every few milliseconds of running, so that the page answers all
// the time. The modules are built with Binaryen's Asyncify for this (cmake/suspendable.cmake):
// an import that must wait unwinds the program's call stack into the module's own unwind
// area and returns; once the wait is over, the program is started again and rewinds to the
// same import, which then returns what it has to. Nothing else calls into a module while
// it is unwound.
import { Stopped } from "./stopped.js";
import { Exit, terminalStreams } from "./wasi.js";

const UNWINDING = 1;
const REWINDING = 2;
const SLICE_MS = 20; // running time between two chances for the page to answer

// A yield to the page's event loop that, unlike setTimeout, is not held back to 4 ms.
function nextTask() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(null);
  });
}

export class Run {
  // `line`: the line discipline of standard input. `output.write(bytes)` takes what the
  // program writes on standard output or error; `output.behind()` gives a promise for the
  // program to wait on before it writes more, or null.
  constructor(module, line, output) {
    this.module = module;
    this.line = line;
    this.output = output;
    this.streams = terminalStreams(() => this.instance.exports.memory, (size) => line.take(size),
                                   (bytes) => output.write(bytes));
    this.waiting = null; // while the program is unwound: how to stop its wait
    this.stopped = false;
  }

  // Ends the program where it waits; nothing of it runs after this.
  stop() {
    this.stopped = true;
    this.waiting?.stop(new Stopped());
  }

  // The program's exit status; throws Stopped when it was stopped.
  async start() {
    const imports = { ...this.streams };
    imports.fd_read = this.suspending((fd, ...rest) => {
      const read = () => this.streams.fd_read(fd, ...rest);
      if (fd !== 0 || this.line.hasInput()) return this.pause(read);
      return this.line.wait().then(read);
    });
    imports.fd_write = this.suspending((...args) => {
      const written = this.streams.fd_write(...args);
      const behind = this.output.behind();
      return behind ? behind.then(() => written) : this.pause(() => written);
    });
    this.instance = await WebAssembly.instantiate(this.module, { wasi_snapshot_preview1: imports });
    const exports = this.instance.exports;
    this.area = exports.unwind_area();
    this.areaEnd = this.area + exports.unwind_area_size();
    this.sliceStart = performance.now();
    for (;;) {
      if (this.stopped) throw new Stopped();
      try {
        exports._start();
      } catch (error) {
        if (error instanceof Exit) return error.code;
        throw error;
      }
      if (exports.asyncify_get_state() !== UNWINDING) return 0;
      exports.asyncify_stop_unwind();
      this.value = await new Promise((resolve, reject) => {
        this.waiting = { stop: reject };
        this.pending.then(resolve, reject);
      }).finally(() => (this.waiting = null));
      this.sliceStart = performance.now();
      exports.asyncify_start_rewind(this.area);
    }
  }

  // An import that may wait: `call` gives its result, or a promise of it.
  suspending(call) {
    return (...args) => {
      const exports = this.instance.exports;
      if (exports.asyncify_get_state() === REWINDING) {
        exports.asyncify_stop_rewind();
        return this.value;
      }
      const result = call(...args);
      if (typeof result === "number") return result;
      // memory.grow replaces the buffer, so the view is made anew each time.
      new Uint32Array(exports.memory.buffer, this.area, 2).set([this.area + 8, this.areaEnd]);
      this.pending = result;
      exports.asyncify_start_unwind(this.area);
      return 0;
    };
  }

  // `result()` now, or after a turn of the event loop once the program has run a while.
  pause(result) {
    if (performance.now() - this.sliceStart < SLICE_MS) return result();
    return nextTask().then(result);
  }
}
