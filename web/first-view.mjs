// Writes into the site's index.html what the page shows before its script has run: the
// program buttons, the opening program's description, and that program's first turn in the
// terminal's box (its plain view), which the program writes again, byte for byte, once it
// runs. So the first question is on screen with the page's own text, and the page's first
// frame is already its layout.
//
//   node web/first-view.mjs SITE
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { firstTurn } from "./first-turn.mjs";
import { PROGRAMS } from "./page/programs.js";

const escape = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

function fill(page, empty, filled) {
  if (!page.includes(empty)) throw new Error(`index.html has no ${empty}`);
  return page.replace(empty, () => filled);
}

const site = process.argv[2];
const [name, description] = PROGRAMS[0];
const buttons = PROGRAMS.map(([program, about]) =>
  `\n    <button type="button" data-program="${program}" title="${escape(about)}" ` +
  `aria-pressed="${program === name}">${program}</button>`).join("");
const turn = await firstTurn(join(site, "programs", `${name}.wasm`));
// What the plain view cannot show as the program's bytes would be (plain.js) is not foretold.
if (/[\0-\t\v-\x1f\x7f]/.test(turn)) throw new Error(`${name}'s first turn holds a control character`);

let page = readFileSync(join(site, "index.html"), "utf8");
// The programs' names, for the page's first script to know one after "#".
page = fill(page, `<html lang="en">`, `<html lang="en" data-programs="${PROGRAMS.map(([program]) => program).join(" ")}">`);
page = fill(page, `<nav id="programs" aria-label="Programs"></nav>`,
            `<nav id="programs" aria-label="Programs">${buttons}\n  </nav>`);
page = fill(page, `<p id="what"></p>`, `<p id="what">${escape(description)}</p>`);
// A line end just after <pre> is dropped by the parser: one more keeps the text's own.
page = fill(page, `<pre id="plain" aria-hidden="true"></pre>`,
            `<pre id="plain" aria-hidden="true" data-foretold="${name}">\n${escape(turn)}<wbr><span class="cursor"> </span></pre>`);
// Its comments are the source's, as the scripts' and the style sheets' are: they would be
// bytes more before the first frame.
page = page.replace(/\n *<!--[^]*?-->/g, "");
writeFileSync(join(site, "index.html"), page);
