// The dialogue as text, for a screen reader, fed the same writes as the terminal and in the
// same order (screen.js): the lines that the terminal shows (what the program wrote, and each
// answer as it was sent), under a heading of their own, for a screen reader's reading keys;
// and at each turn, when the program waits for an answer or ends, an announcement of what it
// wrote since it last waited (announcement.js).
//
// The lines are brought up to date only at those moments, so that they are not read out a
// character at a time, and once the frame that draws the turn is done: a screenful of long
// lines took a phone's processor a tenth of a second to lay out, which the status line
// and the terminal need not wait for. They are no live region: a screen reader would hear each line twice,
// or, taking the announcement of the same text for a repeat, not at all. The last lines are
// kept, within a count and a size, with a note of how many earlier ones were left out.
import { Announcement } from "./announcement.js";

const MAX_LINES = 300;
const MAX_CHARS = 256 * 1024;

export class Transcript {
  constructor(log, announcement) {
    this.log = log;
    this.announcement = new Announcement(announcement);
    this.clear();
  }

  // A new dialogue.
  clear() {
    this.decoder = new TextDecoder();
    this.lines = []; // ended since the log was last brought up to date
    this.linesSize = 0;
    this.row = ""; // the line being written, and where on it the next character goes
    this.column = 0;
    this.open = null; // the log's element for the line that was unended when it was shown
    this.continues = false; // whether the next lines shown begin with that line
    this.due = []; // lines to show, each time with whether they continue: { lines, continues }
    this.announcement.clear();
    this.leftOut = 0;
    this.note = document.createElement("p");
    this.log.replaceChildren(this.note);
  }

  // Text the page echoes, or bytes the program wrote.
  add(data) {
    const program = typeof data !== "string";
    const text = program ? this.decoder.decode(data, { stream: true }) : data;
    if (program) this.announcement.add(text);
    const parts = text.split("\n");
    for (let i = 0; i < parts.length; ++i) {
      if (i > 0) this.endLine();
      this.write(parts[i]);
    }
  }

  // The program waits for an answer, or has ended, as `status` says: the log is brought up
  // to date, and what the program wrote since it last waited is announced, then `status`.
  turn(status) {
    this.due.push({ lines: [...this.lines, this.row.trimEnd()], continues: this.continues });
    this.lines = [];
    this.linesSize = 0;
    this.continues = true;
    this.shown ??= new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => {
      for (const { lines, continues } of this.due.splice(0)) this.show(lines, continues);
      this.shown = null;
      resolve();
    })));
    this.announcement.turn(status);
  }

  // Resolves once the log shows every turn.
  upToDate() {
    return this.shown ?? Promise.resolve();
  }

  // The dialogue as it stands, to copy: the lines shown, then those written since, each ended
  // with "\n"; the note of lines left out first.
  text() {
    const lines = [...this.log.children].slice(1).map((element) => element.textContent);
    for (const { lines: more, continues } of [...this.due, { lines: [...this.lines, this.row.trimEnd()], continues: this.continues }]) {
      if (continues) lines.pop(); // the line that was open, written on since
      lines.push(...more);
    }
    while (lines.at(-1) === "") lines.pop();
    if (this.note.textContent !== "") lines.unshift(this.note.textContent);
    return lines.map((line) => `${line}\n`).join("");
  }

  // Like a terminal, given "\r\n" for each line end: "\r" goes to the line's start, "\b"
  // back one place, and the rest is written over what is there.
  write(part) {
    if (this.column === this.row.length && !/[\r\b]/.test(part)) {
      this.row += part;
      this.column = this.row.length;
      return;
    }
    for (const c of part) {
      if (c === "\r") this.column = 0;
      else if (c === "\b") this.column = Math.max(0, this.column - 1);
      else {
        const before = this.row.padEnd(this.column);
        this.row = before.slice(0, this.column) + c + before.slice(this.column + 1);
        ++this.column;
      }
    }
  }

  endLine() {
    this.lines.push(this.row.trimEnd());
    this.linesSize += this.lines.at(-1).length;
    this.row = "";
    this.column = 0;
    if (this.lines.length > 2 * MAX_LINES || this.linesSize > 2 * MAX_CHARS) this.forget();
  }

  // Leaves out all but the last lines ended since the log was shown; the line that was open
  // then stays in the log as it was shown, until newer ones push it out.
  forget() {
    let keep = 0;
    let size = 0;
    while (keep < Math.min(MAX_LINES, this.lines.length) && size <= MAX_CHARS)
      size += this.lines[this.lines.length - ++keep].length;
    const count = this.lines.length - keep - (this.continues ? 1 : 0);
    this.continues = false;
    this.lines = this.lines.slice(-keep);
    this.linesSize = size;
    this.leftOut += count;
  }

  show(lines, continues) {
    if (continues) this.open.textContent = lines.shift();
    const elements = lines.map((line) => {
      const element = document.createElement("div");
      element.textContent = line;
      return element;
    });
    this.log.append(...elements.slice(-MAX_LINES));
    this.leftOut += Math.max(0, elements.length - MAX_LINES);
    this.open = this.log.lastElementChild;
    let size = 0;
    for (const element of this.log.children) size += element.textContent.length;
    while (this.log.children.length - 1 > MAX_LINES || (size > MAX_CHARS && this.log.children.length > 2)) {
      size -= this.note.nextElementSibling.textContent.length;
      this.note.nextElementSibling.remove();
      ++this.leftOut;
    }
    this.note.textContent = this.leftOut ? `(${this.leftOut} earlier lines left out)` : "";
  }
}
