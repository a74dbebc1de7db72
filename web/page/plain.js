// The terminal's box before the terminal (xterm.js) is in: the page asks for its 350 KB only
// once the first program's module is, so that on a slow link they do not share the line,
// and on a fast one its start does not hold back the first question. Meanwhile this shows
// the text as the terminal will (the same font, lines wrapped at the box's edge, the cursor
// after the last character) and takes the keys as the terminal does; then the terminal
// takes over with the same text (screen.js).
const ERASE = "\b \b"; // the echo of Backspace (line.js)
const RESET = "\x1bc";
const MOST = 64 * 1024; // characters shown at most, the last ones: the terminal is on its way

export class PlainView {
  // `text`, an element to write in, and `field`, a text field for the keys, given to
  // `onKeys(keys)` as the terminal gives them.
  constructor(text, field, onKeys) {
    this.text = text;
    this.field = field;
    // The page may come with a program's first turn in it (web/first-view.mjs): the program
    // named, which is to write it again.
    this.foretold = text.dataset.foretold ?? null;
    // A line as wide as the box fills it, and the cursor begins the next row, as on the
    // terminal: a <wbr> before the cursor lets the line break there, whatever ends it (no
    // line breaks before a space, nor before a ":").
    let cursor = text.querySelector(".cursor");
    if (!cursor) {
      text.append(document.createTextNode(""), document.createElement("wbr"));
      cursor = text.appendChild(document.createElement("span"));
    }
    this.shown = cursor.previousSibling.previousSibling;
    this.cursor = cursor;
    this.cursor.className = "cursor";
    this.cursor.textContent = " ";
    if (this.foretold) this.scrollToEnd(); // its question in view, which its program does not write anew
    this.decoder = new TextDecoder();
    this.cut = false; // whether text has left the top
    this.scrollDue = false;
    this.listening = new AbortController(); // the field's
    this.boxListening = new AbortController();
    this.fieldGone = null; // called once the field has gone, the terminal's taking its place
    const { signal } = this.listening;
    field.addEventListener("keydown", (event) => {
      const keys = keysOf(event);
      if (keys === null) return;
      event.preventDefault();
      onKeys(keys);
    }, { signal });
    // Characters, composed or typed, arrive as the field's text, and leave it at once.
    field.addEventListener("input", () => {
      if (field.value !== "") onKeys(field.value.replace(/\r?\n/g, "\r"));
      field.value = "";
    }, { signal });
    // A paste, as the terminal takes it: whole, its line ends as Enter.
    field.addEventListener("paste", (event) => {
      const pasted = event.clipboardData?.getData("text/plain");
      if (!pasted) return;
      event.preventDefault();
      onKeys(pasted.replace(/\r?\n/g, "\r"));
    }, { signal });
    // A press in the box gives it the keys, as on the terminal, where the browser would
    // otherwise take them from any field.
    text.parentElement.addEventListener("mousedown", (event) => {
      event.preventDefault();
      field.focus();
    }, { signal: this.boxListening.signal });
  }

  // Text or bytes, as a program or the line discipline writes them.
  write(data) {
    if (data === RESET) return this.clear();
    if (data === ERASE) return this.erase();
    const text = typeof data === "string" ? data : this.decoder.decode(data, { stream: true });
    // Lines end with "\n" alone on a terminal that converts them; no other control has a use.
    let shown = this.shown.data + text.replace(/\r\n/g, "\n").replace(/[\0-\b\v-\x1f\x7f]/g, "");
    if (shown.length > MOST) {
      const line = shown.indexOf("\n", shown.length - MOST);
      shown = shown.slice(line < 0 ? shown.length - MOST : line + 1);
      this.cut = true;
    }
    this.shown.data = shown;
    this.scrollToEnd();
  }

  clear() {
    this.decoder = new TextDecoder();
    this.shown.data = "";
    this.cut = false;
    this.forget();
  }

  // The first turn that the page came with is the screen's now, or gone (screen.js).
  forget() {
    this.foretold = null;
    delete this.text.dataset.foretold;
  }

  // The text as shown, its lines ended with "\n".
  content() {
    return this.shown.data;
  }

  // The columns that the text is wrapped at.
  columns() {
    const style = getComputedStyle(this.text);
    const width = this.text.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return Math.floor(width / this.cursor.getBoundingClientRect().width);
  }

  focus() {
    this.field.focus();
  }

  hasFocus() {
    return document.activeElement === this.field;
  }

  // The terminal has taken over: the text goes. The field stays as long as it has the keys,
  // which it gives the terminal as before: a screen reader named it as the page came, and
  // would name the terminal's own field anew, with the same words, were the keys moved
  // there. Once the field lets the keys go (not as the window does), it goes too, and
  // `gone()` is called.
  remove(gone) {
    this.boxListening.abort();
    this.text.remove();
    this.fieldGone = gone;
    if (!this.hasFocus()) return this.removeField();
    this.field.addEventListener("blur", () => setTimeout(() => this.hasFocus() || this.removeField()),
                                { signal: this.listening.signal });
  }

  removeField() {
    this.listening.abort();
    this.field.remove();
    this.fieldGone();
  }

  // The last character of the line, if any.
  erase() {
    const shown = this.shown.data;
    if (shown === "" || shown.endsWith("\n")) return;
    const pair = /[\ud800-\udbff][\udc00-\udfff]$/.test(shown);
    this.shown.data = shown.slice(0, pair ? -2 : -1);
  }

  // The end of the text in view, as a terminal keeps it, once a frame.
  scrollToEnd() {
    if (this.scrollDue) return;
    this.scrollDue = true;
    requestAnimationFrame(() => {
      this.scrollDue = false;
      if (window.pageStart) window.pageStart.showEnd(this.text);
      else this.text.scrollTop = this.text.scrollHeight;
    });
  }
}

// The keys that are no characters, as a terminal sends them; null for the others.
function keysOf(event) {
  if (event.isComposing || event.altKey || event.metaKey) return null;
  if (event.key === "Enter") return "\r";
  if (event.key === "Backspace") return "\x7f";
  if (!event.ctrlKey) return null;
  const letter = event.key.toLowerCase();
  return letter === "c" ? "\x03" : letter === "d" ? "\x04" : null;
}
