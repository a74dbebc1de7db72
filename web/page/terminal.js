// The terminal, xterm.js, made for the page: asked for once the first program's module is
// in (plain.js says why).
import { Terminal } from "./vendor/xterm/xterm.mjs";
import { FitAddon } from "./vendor/xterm/addon-fit.mjs";

export function makeTerminal(fontFamily, fontSize) {
  const terminal = new Terminal({
    convertEol: true, // the programs end lines with "\n" alone
    cursorBlink: !matchMedia("(prefers-reduced-motion: reduce)").matches,
    fontFamily,
    fontSize,
    scrollback: 5000,
    minimumContrastRatio: 4.5,
    theme: { background: "#000000" },
  });
  // Tab leaves the terminal as it leaves any field; no program needs one. (WebKitGTK names
  // Shift+Tab's key "Unidentified": its code is Tab's.) The function keys are the browser's,
  // as they are in the plain view: F5 loads the page again, F6 goes to the address bar; the
  // terminal would send them as escapes, which no program reads. Ctrl-C (Cmd-C) with text
  // selected is the browser's copy, as in the web's terminals: its copy event, which xterm.js
  // fills with the selection, a line that it wrapped kept whole; with none selected it stops
  // the program.
  terminal.attachCustomKeyEventHandler((event) => event.key !== "Tab" && event.keyCode !== 9 &&
    !/^F\d+$/.test(event.key) && !copies(terminal, event));
  const fit = new FitAddon();
  terminal.loadAddon(fit);
  return { terminal, fit };
}

const copies = (terminal, event) => (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey &&
  (event.code === "KeyC" || event.key.toLowerCase() === "c") && terminal.hasSelection();

// The terminal opened in `parent`, its styles in the page's policy. Once a selection is
// copied it goes, so that the next Ctrl-C stops the program again.
export function openIn(terminal, parent) {
  openWithStyles(terminal, parent);
  styleCellsByScript(terminal);
  terminal.element.addEventListener("copy", () => setTimeout(() => terminal.clearSelection()));
}

// xterm.js styles its rows with style elements of its own, which the page's policy refuses
// (no inline style) and reports. It makes them as it opens, where the page's style elements
// are inert ones (hidden by style.css); their text reaches the page as a style sheet made by
// script, which no policy governs, whenever it changes.
const STYLE = "xterm-style";

function openWithStyles(terminal, parent) {
  const create = document.createElement;
  document.createElement = (tag, ...rest) => create.call(document, tag === "style" ? STYLE : tag, ...rest);
  try {
    terminal.open(parent);
  } finally {
    delete document.createElement;
  }
  const sheet = new CSSStyleSheet();
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  const styles = [...parent.querySelectorAll(STYLE)];
  const copy = () => sheet.replaceSync(styles.map((style) => style.textContent).join("\n"));
  const watch = new MutationObserver(copy);
  for (const style of styles) watch.observe(style, { childList: true, characterData: true, subtree: true });
  copy();
}

// The cells of a selection, and those whose colours it lifts to a readable contrast, get a
// colour of their own, which xterm.js writes as their style attribute: the policy refuses it
// and reports each (a dozen a drag). Written through the cell's style object instead, which no
// policy governs, it is the same colour. (Its DOM renderer's row factory, in xterm.js 6; the
// page's test sees the reports of another.)
function styleCellsByScript(terminal) {
  const factory = terminal._core?._renderService?._renderer?.value?._rowFactory;
  const row = factory && Object.getPrototypeOf(factory);
  if (typeof row?._addStyle !== "function") return;
  row._addStyle = (cell, style) => {
    cell.style.cssText += `${style};`;
  };
}
