// Standard input as a terminal gives it in canonical mode: the line is edited here, echoed,
// and reaches the program when Enter is pressed. Ctrl-D sends the line without its line end,
// or, on an empty line, ends the input; Ctrl-C interrupts the program.
const encoder = new TextEncoder();

export class LineDiscipline {
  // `echo(text)` shows what the user typed; `interrupt()` stops the program.
  constructor(echo, interrupt) {
    this.echo = echo;
    this.interrupt = interrupt;
    this.line = [];
    this.ready = new Uint8Array(0); // sent, not yet read
    this.ended = false; // an end of input that no read has taken yet
    this.wake = null;
    this.onWait = null; // () => void: the program waits for a line
    this.onSend = null; // () => void: a line, or the end of the input, is sent
  }

  // Keys as a terminal sends them.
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
        this.interrupt();
      } else if (key >= " ") {
        this.line.push(key);
        this.echo(key);
      }
    }
  }

  // Whether a read would return at once.
  hasInput() {
    return this.ready.length > 0 || this.ended;
  }

  // Resolves when a read has something to give.
  wait() {
    if (this.hasInput()) return Promise.resolve();
    this.onWait?.();
    return new Promise((resolve) => (this.wake = resolve));
  }

  // Up to `size` bytes of what was sent; none, once, for an end of input.
  take(size) {
    const data = this.ready.slice(0, size);
    this.ready = this.ready.subarray(data.length);
    if (data.length === 0) this.ended = false;
    return data;
  }

  send(text) {
    this.line = [];
    this.onSend?.();
    const bytes = encoder.encode(text);
    const joined = new Uint8Array(this.ready.length + bytes.length);
    joined.set(this.ready);
    joined.set(bytes, this.ready.length);
    this.ready = joined;
    if (this.hasInput() && this.wake) {
      this.wake();
      this.wake = null;
    }
  }
}
