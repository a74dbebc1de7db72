// What a screen reader says at each turn: when the program waits for an answer, or ends,
// what it wrote since it last waited, then the status, as one utterance.
//
// One utterance, in one live region changed once a turn: a screen reader takes each change
// of a live region as a message of its own, and Chromium hands Orca the changes made within
// a moment in no fixed order, so that lines, or the status, announced apart are heard
// shuffled. The region's old text is replaced, never edited, so that a text the same as
// the last turn's (the status) is not taken for text that was there already.
//
// Speech runs on over line ends, so a line that ends in no stop of its own is given one,
// for the pause between lines. What is said is bounded: the last lines, each cut short,
// with a word of how much was left out; the dialogue as text (transcript.js) holds it all.
const MAX_LINES = 30;
const MAX_LINE = 200;
const STOPS = ".:;,!?";

// A screen reader may pass over a live region changed while the page loads, and for a
// moment after (Orca in Firefox took a first question said in the load event, or just
// after it, for part of a page still busy): what is said before then waits for it.
const SETTLE_MS = 500;
let settled = false;
const settling = new Promise((resolve) => {
  const settle = () => setTimeout(resolve, SETTLE_MS);
  if (document.readyState === "complete") settle();
  else addEventListener("load", settle, { once: true });
}).then(() => (settled = true));

export class Announcement {
  constructor(region) {
    this.region = region;
    this.clear();
  }

  clear() {
    this.lines = [];
    this.leftOut = 0;
    this.row = "";
    this.cut = 0; // characters of the row past MAX_LINE
  }

  // Text the program wrote.
  add(text) {
    const parts = text.split("\n");
    for (let i = 0; i < parts.length; ++i) {
      if (i > 0) this.endLine();
      const room = Math.max(0, MAX_LINE - this.row.length);
      this.row += parts[i].slice(0, room);
      this.cut += Math.max(0, parts[i].length - room);
    }
  }

  endLine() {
    let line = this.row.trim();
    if (this.cut > 0) line += ` (and ${this.cut} more characters)`;
    if (line !== "") this.lines.push(line);
    if (this.lines.length > MAX_LINES) {
      this.lines.shift();
      ++this.leftOut;
    }
    this.row = "";
    this.cut = 0;
  }

  // Says what was written since the last turn, then `status`.
  turn(status) {
    this.endLine();
    const lines = this.lines.map((line) => (STOPS.includes(line.at(-1)) ? line : `${line}.`));
    if (this.leftOut > 0) lines.unshift(`(${this.leftOut} earlier lines left out.)`);
    this.clear();
    this.say([...lines, status].join("\n"));
  }

  say(text) {
    if (!settled) {
      if (this.unsaid === undefined) settling.then(() => this.say(this.unsaid));
      this.unsaid = this.unsaid === undefined ? text : `${this.unsaid}\n${text}`;
      return;
    }
    this.unsaid = undefined;
    const said = document.createElement("p");
    said.textContent = text;
    this.region.replaceChildren(said);
  }
}
