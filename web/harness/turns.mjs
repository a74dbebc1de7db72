// What a screen reader must say at a turn of a dialogue, checked against what the program
// wrote: by the page's test in the announcement, and by the screen reader's test in what
// Orca said.
import assert from "node:assert/strict";

export const bare = (text) => text.replace(/\s+/g, " ").trim();
const occurrences = (text, part) => text.split(part).length - 1;

// Fails unless `heard` (utterances) holds each line of `wrote` in order, its last line (the
// prompt) once, and then `status` once.
export function checkTurn(heard, wrote, status, where) {
  const said = bare(heard.join(" "));
  const lines = wrote.split("\n").map(bare).filter((line) => line !== "");
  const fail = (what) => assert.fail(`${where}: ${what}.\nIt said:\n${heard.map((u) => `  | ${u}`).join("\n")}`);
  let at = 0;
  for (const line of lines) {
    const found = said.indexOf(line, at);
    if (found < 0) fail(`${JSON.stringify(line)} is not said in its place`);
    at = found + line.length;
  }
  const prompt = lines.at(-1);
  if (prompt !== undefined && occurrences(said, prompt) !== 1)
    fail(`the prompt ${JSON.stringify(prompt)} is said ${occurrences(said, prompt)} times`);
  if (occurrences(said, status) !== 1) fail(`the status ${JSON.stringify(status)} is said ${occurrences(said, status)} times`);
  if (said.indexOf(status) < at) fail("the status is said before the program's output");
}
