// What a program writes before it first waits for an answer, run as the page runs it
// (runner.js) under Node.js with nothing typed: the same bytes at every run, which the
// build puts into the page so that the opening question is there with the page's own text.
//
//   node web/first-turn.mjs PROGRAM.wasm    (the text on standard output)
import { readFileSync } from "node:fs";
import { Run } from "./page/runner.js";

// Resolves to the text written before the first wait; fails if the program ends first.
export async function firstTurn(path) {
  const written = [];
  let waited;
  const asked = new Promise((resolve) => (waited = resolve));
  const line = {
    hasInput: () => false,
    wait() {
      waited();
      return new Promise(() => {}); // never answered: the program is left waiting
    },
    take: () => new Uint8Array(0),
  };
  const output = { write: (bytes) => written.push(Buffer.from(bytes)), behind: () => null };
  const run = new Run(await WebAssembly.compile(readFileSync(path)), line, output);
  const ended = run.start().then((status) => {
    throw new Error(`${path} ended (${status}) before it asked anything`);
  });
  await Promise.race([asked, ended]);
  return Buffer.concat(written).toString("utf8");
}

if (process.argv[1] === new URL(import.meta.url).pathname) {
  process.stdout.write(await firstTurn(process.argv[2]));
}
