// The keys of a line: its steps read as keys and actions (table.mjs), what a terminal's
// keyboard sends for them and what the program then reads, and how they are typed into the
// page. Where the page differs from a real terminal on purpose, it is said here, once.
// After every button the keys must go where they went before, and after Run again or a
// program button to where the user types.
import assert from "node:assert/strict";
import { addressed, expectAddress } from "./address.mjs";
import { selectAndCopy } from "./copy.mjs";
import { PROGRAMS } from "./table.mjs";
import { expectFocus, focus, resized, zoomed } from "./view.mjs";

// The keys of a step one by one, each a key or one of the steps of table.mjs.
export function tokens(keys) {
  return [...keys.matchAll(/⟦([^⟧]*)⟧|⟪([^⟫]*)⟫|./gsu)].map(([raw, pasted, action]) => {
    if (pasted !== undefined) return { raw, paste: pasted };
    if (action === undefined) return { raw, key: raw };
    const size = action.match(/^(\d+)x(\d+)$/);
    if (size) return { raw, resize: { width: Number(size[1]), height: Number(size[2]) } };
    if (action === "zoom") return { raw, zoom: 2 };
    if (action.startsWith("key:")) return { raw, tabTo: action.slice(4), again: action === "key:again" };
    if (action === "enter") return { raw, again: true, enter: true };
    const copy = action.match(/^copy:(.*)…(.*)$/s);
    if (copy) return { raw, copy: { from: copy[1], to: copy[2] } };
    const moved = action.match(/^(#|back:|forward:)(.*)$/);
    if (moved?.[1] === "#" && !PROGRAMS.includes(moved[2])) return { raw, address: "#", name: moved[2], stays: true };
    if (moved) return { raw, choose: moved[2], name: moved[2], address: moved[1].replace(":", "") };
    return action === "again" ? { raw, again: true } : { raw, choose: action };
  });
}

export const restarts = (token) => token.choose !== undefined || token.again;

// The runs of a dialogue, one for each start of a program: the program, and its steps.
export function runsOf([program, , , ...steps]) {
  const runs = [{ program, steps: [] }];
  for (let step = 0; step < steps.length; step += 2) {
    const found = tokens(steps[step + 1]);
    const first = found.findIndex(restarts);
    const run = runs.at(-1);
    run.steps.push([steps[step], found.slice(0, first < 0 ? found.length : first).map((t) => t.raw).join("")]);
    if (first >= 0) runs.push({ program: found.findLast(restarts).choose ?? run.program, steps: [] });
  }
  return runs;
}

// Where the page differs on purpose from a real terminal, whose keys would reach the
// program: arrows, Home and End do nothing (a terminal in canonical mode echoes them as
// ^[[D and the like and sends them on), and Tab leaves the terminal. So the real terminal
// is not given them.
const LEFT_OUT = new Set(["←", "→", "↑", "↓", "⇱", "⇲", "\t", "⇤"]);
const TERMINAL_KEYS = { "\n": "\r", "⏎": "\r", "\b": "\x7f" };

// What a terminal's keyboard sends for `keys`.
export function terminalKeys(keys) {
  let sent = "";
  for (const token of tokens(keys)) {
    if (token.paste !== undefined) sent += token.paste.replaceAll("\n", "\r");
    else if (token.key !== undefined && !LEFT_OUT.has(token.key)) sent += TERMINAL_KEYS[token.key] ?? token.key;
  }
  return sent;
}

// What the program reads when a terminal in canonical mode is sent `sent`.
export function programInput(sent) {
  let input = "";
  let line = "";
  for (const key of sent) {
    if (key === "\x7f") line = line.slice(0, -1);
    else if (key === "\x03") break;
    else if (key === "\x04" && line === "") break; // the end of the input
    else if (key === "\r" || key === "\x04") {
      input += line + (key === "\r" ? "\n" : ""); // Ctrl-D sends a line without its end
      line = "";
    } else line += key;
  }
  return input;
}

// Types `keys` into the page as the line types them (`how`), with the checks that follow a
// button, a resize or a pinch zoom.
export async function press(page, how, keys, run, fontsAtLoad) {
  const typingPlace = how === "touch" ? "#line" : "the terminal";
  const buttons = { "\x04": "#end", "\x03": "#stop", "⏎": "#send" };
  for (const token of tokens(keys)) {
    if (token.paste !== undefined) await page.paste(token.paste);
    else if (token.resize) await resized(page, how, token, fontsAtLoad);
    else if (token.zoom) await zoomed(page, how, token);
    else if (token.tabTo) await tabbedTo(page, token, typingPlace);
    else if (token.copy) await selectAndCopy(page, token.copy);
    else if (token.address) await addressed(page, token, how);
    else if (token.enter) await page.type("\n");
    else if (restarts(token)) {
      const selector = token.again ? "#again" : `nav button[data-program="${token.choose}"]`;
      await (how === "touch" ? page.tap(selector) : page.click(selector));
      await expectFocus(page, typingPlace, token.raw);
      if (token.choose) await expectAddress(page, token.choose, token.raw);
    } else if (buttons[token.key] && (how !== "keys" || token.key === "⏎")) await pressButton(page, how, buttons[token.key]);
    else await page.type(token.key);
  }
  run.typed += keys;
}

// End input, Stop or the field's Enter, after which the keys go where they went before.
async function pressButton(page, how, selector) {
  const before = await page.evaluate(focus);
  await (how === "touch" ? page.tap(selector) : page.click(selector));
  assert.equal(await page.evaluate(focus), before, `the keys go elsewhere after ${selector}`);
}

// Tab until a button has the keys, then Enter: after Run again they go to where the user
// types; after Stop, which is disabled then, on to Run again.
async function tabbedTo(page, token, typingPlace) {
  for (let tabs = 0; (await page.evaluate(focus)) !== `#${token.tabTo}`; ++tabs) {
    assert.ok(tabs < 12, `Tab does not reach #${token.tabTo}`);
    await page.type("\t");
  }
  await page.type("\n");
  if (token.again) await expectFocus(page, typingPlace, token.raw);
  if (token.tabTo === "stop") {
    await page.waitFor(() => window.suite.state === "finished", null, 5000, "Stop by the keyboard does not end the program");
    await expectFocus(page, "#again", token.raw);
  }
}
