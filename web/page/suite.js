// What the page shows its test and bench/run, as window.suite: its state, the screen, what
// the program wrote, and when the terminal has drawn it. The page hands over what these read
// (`state`, `terminal` and `current` as functions, since they change); they change nothing of
// the page's, but for bench/run's two timings, which type into the program on screen or
// write into a cleared screen.
import { Record, TerminalOutput } from "./output.js";

export function showToTest({ state, terminal, current, plain, screen, transcript, clear }) {
  const rendered = () => Promise.all([screen.rendered(), transcript.upToDate()]);
  window.suite = {
    get state() {
      return state();
    },
    // The lines on the screen and above it, those that a narrow terminal wrapped made whole.
    screen() {
      if (!terminal()) return plain.content();
      const buffer = terminal().buffer.active;
      let text = "";
      for (let y = 0; y < buffer.length; ++y) {
        const line = buffer.getLine(y);
        if (y > 0 && !line.isWrapped) text += "\n";
        text += line.translateToString(!buffer.getLine(y + 1)?.isWrapped);
      }
      return text;
    },
    // Whether lines have left the top of the terminal's scrollback, the first of them maybe
    // in part.
    scrolledOff() {
      const shown = terminal();
      return shown ? shown.buffer.active.length >= shown.rows + shown.options.scrollback : plain.cut;
    },
    // Whether the terminal has the columns and rows that its box has room for.
    fitted: () => screen.fitted(),
    // The columns that its lines are wrapped at.
    columns: () => terminal()?.cols ?? plain.columns(),
    output: () => current()?.record.bytes() ?? new Uint8Array(0),
    digest: () => current()?.record.digest() ?? { count: 0, crc32: 0 },
    // The terminal's row that holds the cursor, or null when the terminal shows older rows;
    // before the terminal, the plain view's cursor.
    cursorRow() {
      if (!terminal()) return plain.cursor;
      const buffer = terminal().buffer.active;
      if (buffer.viewportY !== buffer.baseY) return null;
      return document.querySelectorAll("#terminal .xterm-rows > div")[buffer.cursorY] ?? null;
    },
    // Resolves to whether, within `ms`, text that ends with `text` is written, and the
    // terminal's rows show it at the moment it is drawn.
    watch(text, ms) {
      return new Promise((resolve) => {
        const done = (seen) => {
          screen.onDrawn = null;
          clearTimeout(timer);
          resolve(seen);
        };
        const timer = setTimeout(() => done(false), ms);
        screen.onDrawn = (data) => {
          if (typeof data !== "string" || !data.endsWith(text)) return;
          if (!terminal()) return done(plain.content().endsWith(text));
          const buffer = terminal().buffer.active;
          const row = buffer.getLine(buffer.baseY + buffer.cursorY).translateToString(true);
          done(row.endsWith(text));
        };
      });
    },
    // Resolves once the terminal has rendered everything written to it, and the dialogue as
    // text shows every turn.
    rendered,
    // For bench/run: types `keys` and gives the milliseconds until the program has ended and
    // the terminal has rendered all it wrote.
    async time(keys) {
      const started = performance.now();
      current().line.type(keys);
      await current().done;
      await rendered();
      return performance.now() - started;
    },
    // The floor of bench/run: `url`'s bytes written into the terminal line by line, as a
    // program writes them, and at its pace: on until the terminal is behind; resolves when
    // they are rendered.
    async replay(url) {
      clear();
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      const output = new TerminalOutput(screen, new Record());
      const started = performance.now();
      for (let at = 0; at < bytes.length;) {
        const end = bytes.indexOf(10, at) + 1 || bytes.length;
        output.write(bytes.slice(at, end));
        at = end;
        const behind = output.behind();
        if (behind) await behind;
      }
      await rendered();
      return performance.now() - started;
    },
  };
}
