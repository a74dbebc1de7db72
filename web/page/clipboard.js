// Text to the clipboard, as a click or a key asks: the copy command, whose event the page
// fills with the text, which any page may run while its user acts (the Clipboard API is a
// secure context's alone, and a school's host may serve plain HTTP). WebKit runs the command
// only where something is selected: there a field that holds the text is selected for it,
// and the focus goes back where it was. Whether it was copied.
export function copyText(text) {
  return copyWith(text) || copyWith(text, selectedField(text));
}

function copyWith(text, field = null) {
  const from = document.activeElement;
  const fill = (event) => {
    event.clipboardData.setData("text/plain", text);
    event.preventDefault();
    event.stopPropagation(); // the terminal's own would put its selection in its place
  };
  document.addEventListener("copy", fill, { capture: true });
  try {
    field?.focus({ preventScroll: true });
    field?.select();
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    document.removeEventListener("copy", fill, { capture: true });
    if (field) {
      field.remove();
      from?.focus({ preventScroll: true });
    }
  }
}

function selectedField(text) {
  const field = document.createElement("textarea");
  field.value = text;
  field.readOnly = true;
  field.tabIndex = -1;
  field.className = "visually-hidden";
  field.setAttribute("aria-hidden", "true");
  document.body.append(field);
  return field;
}
