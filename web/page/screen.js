// The terminal's text as the page gives it: the program's output and the echo of the keys,
// in the order written, and the last of it kept to be drawn again. The same text goes to
// the transcript (transcript.js), a screen reader's view of it.
//
// The terminal takes writes at once and draws them later, in slices of its own; the count
// of what it has still to draw is what a writing program waits on (output.js). At a new
// width the terminal rewraps its lines itself, but not the line with the cursor, which it
// cuts, or, told to rewrap it too, leaves the cursor in the wrong place. So when the columns
// change, the page waits until the terminal has drawn everything it was given, clears it,
// and writes the text it kept again, at the new width, as a terminal that rewraps every line
// would show it.
//
// Until the terminal is in, the text goes to a plain view of it (plain.js), and a program
// that has written more than a screenful waits for the terminal; it then starts with the
// text kept.
//
// The page may come with the opening program's first turn on it (plain.js): the screen
// holds it as written, and the program's bytes, as long as they are the same, draw nothing
// new; should the program end or write otherwise before it has written all of it, the
// screen is drawn again without what it did not write.
//
// A program's bytes, written a line at a time, reach the terminal joined, up to a batch
// at once: the terminal takes a write the longer for each that came before it, and makes
// its buffer anew for each write longer than the last (a 72 MB triangle of growing lines
// took it half as long again as in batches).
const KEPT = 1 << 20; // what is drawn again: more than the terminal's scrollback holds
const PLAIN_HIGH = 16 * 1024; // what the plain view takes before the program waits
const BATCH = 64 * 1024;
// The terminal parses a write whole before it looks at the clock, and the page answers
// nothing meanwhile: a batch reaches it in pieces, so that a slow phone's Stop waits for
// a piece at most (64 KiB took one a third of a tenth of a second at a quarter speed).
const PIECE = 16 * 1024;

export class Screen {
  constructor(plain, transcript) {
    this.plain = plain;
    this.terminal = null;
    this.fitter = null;
    this.transcript = transcript;
    this.kept = [];
    this.keptSize = 0;
    this.undrawn = 0;
    this.redrawDue = false;
    this.waiting = [];
    this.onDrawn = null; // (data): called as each write is drawn, before any other is
    this.blank = true; // nothing written since the terminal was new or last cleared
    this.plainForGood = false;
    this.batch = []; // bytes on their way to the terminal: { data, drawn }
    this.batchSize = 0;
    this.foretold = null; // the first turn shown ahead of the program: { bytes, at, program, echoes }
    if (plain.foretold) {
      const bytes = new TextEncoder().encode(plain.content());
      this.foretold = { bytes, at: 0, program: plain.foretold, echoes: [] };
      this.keep(bytes);
      this.blank = false;
    }
  }

  // Whether the screen shows `program`'s first turn ahead of it.
  foretells(program) {
    return this.foretold?.program === program;
  }

  // The program's bytes `data`, if they are the next of the first turn shown ahead of it.
  foreseen(data) {
    const { bytes, at } = this.foretold;
    if (data.length > bytes.length - at) return false;
    for (let i = 0; i < data.length; ++i) if (data[i] !== bytes[at + i]) return false;
    this.foretold.at += data.length;
    return true;
  }

  // What is left of the first turn shown ahead of the program, which it did not write, goes
  // from the screen.
  unforetell() {
    if (!this.foretold) return;
    const { bytes, at } = this.foretold;
    const index = this.kept.indexOf(bytes);
    if (index >= 0) {
      this.kept[index] = bytes.subarray(0, at);
      this.keptSize -= bytes.length - at;
    }
    this.forget();
    if (this.terminal) {
      this.redrawDue = true;
      if (this.undrawn === 0) this.caughtUp();
    } else if (this.plain) {
      this.plain.clear();
      for (const data of this.kept) this.plain.write(data);
    }
  }

  // The echo of keys typed while it was shown follows what the program wrote of it in the
  // dialogue as text, as it does on the screen.
  forget() {
    const echoes = this.foretold?.echoes ?? [];
    this.foretold = null;
    this.plain?.forget();
    for (const echo of echoes) this.transcript.add(echo);
  }

  // The terminal (with its fit addon) takes over from the plain view, with the text kept:
  // in the frame that draws it there, `takenOver()` is called, and the plain view goes,
  // its field once it has let the keys go (plain.js), when `fieldGone()` is called.
  attach(terminal, fit, takenOver, fieldGone) {
    this.terminal = terminal;
    this.fitter = fit;
    fit.fit();
    this.sendKept();
    this.sendBatch();
    this.caughtUp();
    terminal.write("", () => requestAnimationFrame(() => {
      takenOver();
      this.plain.remove(fieldGone);
      this.plain = null;
    }));
  }

  // The plain view stays, the terminal having failed to load: it keeps the last of the
  // text, and no program waits for the terminal.
  plainOnly() {
    this.waiting.forEach(({ resolve }) => resolve());
    this.waiting = [];
    this.plainForGood = true;
  }

  // Gives the terminal `data` (text or bytes); `drawn()` is called once it is on screen.
  write(data, drawn) {
    this.blank = false;
    // The echo of keys typed ahead follows the first turn shown, as it will follow it once
    // the program has written it.
    if (this.foretold && typeof data !== "string") {
      if (this.foreseen(data)) {
        this.transcript.add(data);
        if (this.foretold.at === this.foretold.bytes.length) this.forget();
        drawn?.();
        this.onDrawn?.(data);
        return;
      }
      this.unforetell();
    }
    if (this.foretold) this.foretold.echoes.push(data); // for the dialogue as text, once the turn is written
    else this.transcript.add(data);
    this.keep(data);
    this.plain?.write(data); // until the terminal has taken over
    if (this.terminal) return this.send(data, drawn);
    drawn?.();
    this.onDrawn?.(data);
  }

  // A clean screen, after whatever the terminal has still to draw. (A reset takes the
  // terminal as long as a screenful of text: a blank one is left as it is.)
  clear() {
    this.forget();
    this.kept = [];
    this.keptSize = 0;
    this.transcript.clear();
    this.plain?.clear();
    if (this.terminal && !this.blank) this.send("\x1bc");
    this.blank = true;
  }

  // Fits the terminal to its box: at another width, once it has drawn all it was given, it
  // starts again with the text kept.
  fit() {
    if (!this.terminal) return;
    const room = this.fitter.proposeDimensions();
    if (!room || (room.cols === this.terminal.cols && room.rows === this.terminal.rows)) return;
    // At a new height alone the terminal keeps its lines, but a cursor waiting past the end
    // of a full line is put back onto its last character, where the next key would
    // overwrite it: then it is drawn again too.
    const buffer = this.terminal.buffer.active;
    if (room.cols === this.terminal.cols && buffer.cursorX < this.terminal.cols) {
      this.fitter.fit();
      return;
    }
    this.redrawDue = true;
    if (this.undrawn === 0) this.caughtUp();
  }

  // Whether the terminal has the columns and rows its box has room for.
  fitted() {
    if (!this.terminal) return true; // the plain view wraps its lines at the box's edge
    const room = this.fitter.proposeDimensions();
    return !this.redrawDue && room?.cols === this.terminal.cols && room?.rows === this.terminal.rows;
  }

  // A promise to wait on while the terminal has more than `high` to draw or is to be drawn
  // again, resolved once it is down to `low`; null when there is no need to wait.
  behind(high, low) {
    if (!this.terminal) {
      if (this.keptSize <= PLAIN_HIGH || this.plainForGood) return null;
      return new Promise((resolve) => this.waiting.push({ low, resolve }));
    }
    if (this.undrawn <= high && !this.redrawDue) return null;
    return new Promise((resolve) => this.waiting.push({ low, resolve }));
  }

  // Resolves once everything written is on screen, or is to be in the next frame.
  rendered() {
    this.sendBatch();
    return new Promise((resolve) => (this.terminal ? this.terminal.write("", resolve) : resolve()));
  }

  keep(data) {
    this.kept.push(data);
    this.keptSize += data.length;
    while (this.keptSize - this.kept[0].length >= KEPT) this.keptSize -= this.kept.shift().length;
  }

  // Bytes wait in the batch until it is full, or the program has stopped writing for now
  // (the end of this task); text goes at once, after them.
  send(data, drawn) {
    this.undrawn += data.length;
    if (typeof data === "string") {
      this.sendBatch();
      return this.terminal.write(data, () => this.drawn([{ data, drawn }], data.length));
    }
    if (this.batch.length === 0) queueMicrotask(() => this.sendBatch());
    this.batch.push({ data, drawn });
    this.batchSize += data.length;
    if (this.batchSize >= BATCH) this.sendBatch();
  }

  sendBatch() {
    const writes = this.batch;
    if (writes.length === 0) return;
    const size = this.batchSize;
    this.batch = [];
    this.batchSize = 0;
    let bytes = writes[0].data;
    if (writes.length > 1) {
      bytes = new Uint8Array(size);
      let at = 0;
      for (const { data } of writes) {
        bytes.set(data, at);
        at += data.length;
      }
    }
    for (let at = 0; at < size; at += PIECE) {
      const last = at + PIECE >= size;
      this.terminal.write(bytes.subarray(at, at + PIECE), last ? () => this.drawn(writes, size) : undefined);
    }
  }

  drawn(writes, size) {
    this.undrawn -= size;
    for (const { data, drawn } of writes) {
      drawn?.();
      this.onDrawn?.(data);
    }
    this.caughtUp();
  }

  caughtUp() {
    if (this.redrawDue && this.undrawn === 0) {
      this.redrawDue = false;
      this.fitter.fit();
      this.send("\x1bc");
      this.sendKept();
    }
    if (this.redrawDue) return;
    this.waiting = this.waiting.filter(({ low, resolve }) => this.undrawn > low || void resolve());
  }

  sendKept() {
    const [first, ...rest] = this.kept;
    if (this.keptSize > KEPT) this.send(fromLineStart(first)); // the first line whole, or none of it
    else if (first !== undefined) this.send(first);
    for (const data of rest) this.send(data);
  }
}

function fromLineStart(data) {
  const at = typeof data === "string" ? data.indexOf("\n") : data.indexOf(10);
  return at < 0 ? data.slice(data.length) : data.slice(at + 1);
}
