// What the page does as it is parsed, before its module (app.js) is in: a plain script of
// the site's own, as a host's Content-Security-Policy lets run, which the parser runs once
// the style sheet is in, before it reads the page's body.
// - It begins the opening program's module (the one the address names after "#", or
//   gradepoint where it names none): fetched and, where the server gives its type, compiled
//   as it arrives, which loader.js takes over; and, where a worker serves the page, the look
//   for its registration, which versions.js awaits.
// - The page came with gradepoint's buttons, description and first turn in the terminal's
//   box (first-view.mjs). As the parser makes them, and so in the first frame that draws
//   them, the opening program is the one chosen, with its description, and another's
//   box says that it loads; gradepoint's question is scrolled into the box, in the plain
//   view's lines as the terminal will space them. That frame is marked as the first
//   question, and the box given the keys. What is typed until app.js is in waits for it:
//   the box's field keeps the keys, and the typing field's lines are kept (a form sent would
//   load the page again); so do keys typed while a new version takes over, through the
//   load that shows it.
// - Where the box gets the keys, the page is an application to a screen reader from its
//   body's first moment: in browse mode a screen reader keeps the keys for its own commands
//   (Orca's 4 is "next heading at level 4"), and the role is what Orca goes by at the page's
//   load, whichever came first of that and the focus. Without it Orca enters focus mode on
//   the focus alone, and not at all while it believes it still reads the tab's last page
//   aloud (a page replaced as it began that leaves it so).
// - A page that cannot run says so, in place of the programs: opened as a file, in a frame
//   whose sandbox gives it no origin, or with a script of its own refused or not loaded.
//   With no script at all (JavaScript turned off, or this one refused), the page says so by
//   itself: only this script hides that text.
//
// All it hands to app.js is window.pageStart:
// - program: the opening program's name;
// - fetched: { name, response, module }, the module's fetch and compile (module null where
//   the server gives no type), or null where the page cannot run;
// - registration: the worker's registration, looked for, where a worker serves the page;
// - arrived(): app.js says that it is in, as it starts;
// - cannotRun(): whether the page says it cannot run;
// - takeTyped(): what was typed until then, as a terminal sends it, once;
// - keepTyped(keys): keys for the page's next load, which a new version is to show;
// - takeKept(): the keys kept so by the last load, once;
// - spaceText(): the plain view's text spaced again, at a new size of its box or font;
// - fontSize(): the size that the terminal's font is drawn at, in px;
// - showEnd(plain): the plain view scrolled to the end of its text, as the terminal shows it.
{
  const root = document.documentElement;
  const programs = (root.dataset.programs ?? "gradepoint").split(" ");
  const named = location.hash.slice(1);
  const program = programs.includes(named) ? named : programs[0];
  root.classList.add("scripted");
  if (program !== programs[0]) root.classList.add("opening-other");

  const WHY = {
    file: "This page is a file on this computer (its address begins with file:), and a browser does " +
      "not let such a page load its programs. Open it from a web server instead: in its folder, " +
      "python3 -m http.server 8000, then http://localhost:8000/.",
    sandboxed: "This page is in a frame whose sandbox keeps it from loading its programs. The page " +
      "that holds the frame must allow their load from the frame's own site: sandbox=\"allow-scripts " +
      "allow-same-origin\" (the page's README gives the frame to paste).",
    hostSandboxed: "The site's server sends this page in a sandbox, which keeps it from loading its " +
      "programs. Its host must send it with none, or with allow-scripts allow-same-origin.",
    refused: "The site's server refuses the page's own scripts (its Content-Security-Policy). " +
      "The page's README gives the header that lets them run.",
    missing: "A script of the page's could not be loaded. Load the page again; if this stays, " +
      "the site on the server is incomplete.",
  };
  const keysInBox = !matchMedia("(any-pointer: coarse)").matches;
  let appArrived = false;
  let reason = null;
  const start = (window.pageStart = {
    program,
    fetched: null,
    registration: undefined,
    arrived: () => (appArrived = true),
    cannotRun: () => reason !== null,
  });

  // The terminal spaces its rows by the font's height rounded up to the screen's pixels, and
  // its columns to fill a whole number of pixels (xterm.js's measure): the plain view's text
  // is spaced so, and does not move as the terminal takes over. The font is the style
  // sheet's, for the window's width, or the larger one that the browser draws.
  start.spaceText = () => {
    const plain = document.getElementById("plain");
    if (!plain) return;
    try {
      const context = new OffscreenCanvas(1, 1).getContext("2d");
      const style = getComputedStyle(root);
      const family = style.getPropertyValue("--terminal-font");
      // The rows are spaced before the drawn size is measured: where it is the style sheet's,
      // as it mostly is, the page is laid out once before its first frame, not twice.
      const size = parseFloat(style.getPropertyValue("--terminal-font-size"));
      let width = spaceRows(context, `${size}px ${family}`);
      const drawn = start.fontSize();
      if (drawn !== size) width = spaceRows(context, `${drawn}px ${family}`);
      const pixels = devicePixelRatio;
      const columns = Math.floor((plain.clientWidth - parseFloat(getComputedStyle(plain).paddingRight)) / width);
      const cell = Math.round(width * columns * pixels) / pixels / columns;
      // The terminal spaces each letter by its cell less its width as the page lays out 32 of
      // them, to whole pixels (its DOM renderer's measure): at some sizes a row's letters drift
      // off its cells by half a pixel, and the plain view's drift with them.
      root.style.setProperty("--terminal-letter-spacing", `${cell - Math.round(width * 32) / 32}px`);
    } catch {
      // no such measure here: the terminal measures otherwise too, and the font's own is near it
    }
  };
  // The rows' height for `font`, set; its letters' width.
  function spaceRows(context, font) {
    context.font = font;
    const { width, fontBoundingBoxAscent: ascent, fontBoundingBoxDescent: descent } = context.measureText("W");
    root.style.setProperty("--terminal-line-height", `${Math.ceil((ascent + descent) * devicePixelRatio) / devicePixelRatio}px`);
    return width;
  }

  // The size that the terminal's font is drawn at: the style sheet's for the window's width,
  // or more where the reader has set a minimum font size or zoomed the text alone, which a
  // canvas's measure, the terminal's, does not see. (Drawn within a twentieth of it, it is the
  // style sheet's: a font hinted to whole pixels is drawn a little narrower.)
  // The plain view's cursor, a letter's cell less its spacing, is measured where it is there:
  // a letter of its own would lay the page out once more, before its first frame.
  start.fontSize = () => {
    const style = getComputedStyle(root);
    const size = parseFloat(style.getPropertyValue("--terminal-font-size"));
    const font = `${size}px ${style.getPropertyValue("--terminal-font")}`;
    try {
      const context = new OffscreenCanvas(1, 1).getContext("2d");
      context.font = font;
      const scale = drawnWidth(font) / context.measureText("W").width;
      return scale > 1.05 ? Math.round(size * scale * 4) / 4 : size;
    } catch {
      return size; // no such measure here
    }
  };
  function drawnWidth(font) {
    const cursor = document.querySelector("#plain .cursor");
    if (cursor) return cursor.getBoundingClientRect().width - (parseFloat(getComputedStyle(cursor).letterSpacing) || 0);
    const probe = document.createElement("span");
    Object.assign(probe.style, { font, position: "absolute", visibility: "hidden", whiteSpace: "pre" });
    probe.textContent = "W".repeat(40);
    document.body.append(probe);
    const width = probe.getBoundingClientRect().width / 40;
    probe.remove();
    return width;
  }

  // The page as the parser makes it: each step once what it needs is whole (the element
  // after it is there).
  const steps = [
    ["body", () => keysInBox && reason === null && document.body.setAttribute("role", "application")],
    ["#terminal", () => chooseOpening()],
    ["#keys", () => {
      start.spaceText();
      if (program === programs[0]) showQuestion();
      else sayLoading();
    }],
    // Once all under the box is in, the box is as high as it stays.
    ["#announcement", () => program === programs[0] && showQuestion()],
  ];
  const asParsed = new MutationObserver(() => {
    while (steps.length > 0 && document.querySelector(steps[0][0])) steps.shift()[1]();
    if (steps.length === 0) asParsed.disconnect();
  });
  asParsed.observe(root, { childList: true, subtree: true });

  // A window made another size before app.js is in (which then spaces the text itself): the
  // text spaced for the style sheet's font at that width.
  addEventListener("resize", function spaceAnew() {
    if (appArrived) return removeEventListener("resize", spaceAnew);
    start.spaceText();
    if (program === programs[0] && steps.length === 0) showQuestion();
  });

  function chooseOpening() {
    for (const button of document.querySelectorAll("nav button")) {
      const chosen = button.dataset.program === program;
      button.setAttribute("aria-pressed", String(chosen));
      if (chosen) document.getElementById("what").textContent = button.title;
    }
  }
  function showQuestion() {
    start.showEnd(document.getElementById("plain")); // the question, where a short box cuts the turn
  }

  // The end of the plain view's text in view, as the terminal shows it: whole rows from the
  // box's top down, the last the cursor's, and what is left of the box's height below them.
  // (The view has a row's room below its text, for it.)
  start.showEnd = (plain) => {
    const style = getComputedStyle(plain);
    const row = parseFloat(style.lineHeight);
    const shown = row > 0 ? Math.floor(plain.clientHeight / row) * row : plain.clientHeight;
    plain.scrollTop = Math.max(0, plain.scrollHeight - parseFloat(style.paddingBottom) - shown);
  };
  function sayLoading() {
    const notice = document.getElementById("loading");
    notice.textContent = `Loading ${program}…`;
    notice.className = "at-once";
    notice.hidden = false;
  }

  const cannotRun = (why) => {
    reason = why;
    root.classList.add("cannot-run");
    document.body?.removeAttribute("role"); // its words are read as a page's
    const say = () => (document.getElementById("why-not").textContent = WHY[reason]);
    if (document.getElementById("why-not")) say();
    else document.addEventListener("DOMContentLoaded", say);
  };

  if (location.protocol === "file:") cannotRun("file");
  // A sandbox refuses its scripts' and modules' fetches: a frame's, or, at the top of a tab,
  // its host's.
  else if (window.origin === "null") cannotRun(window.top === window ? "hostSandboxed" : "sandboxed");
  else {
    const response = fetch(`programs/${program}.wasm`);
    const wasm = (r) => r.headers.get("content-type")?.split(";")[0].trim() === "application/wasm";
    const module = response.then((r) => (r.ok && wasm(r) ? WebAssembly.compileStreaming(r) : null));
    start.fetched = { name: program, response, module };
    module.catch(() => {}); // told where it is taken over
    try {
      if (navigator.serviceWorker?.controller) {
        start.registration = navigator.serviceWorker.getRegistration();
        start.registration.catch(() => {}); // told where it is awaited
      }
    } catch {
      // refused: some browsers throw at the mere look at navigator.serviceWorker
    }
  }

  // app.js, asked for before this script, says it is in as it starts: by the page's load it
  // has, or was refused by a policy (which may have said so before this script ran; the
  // browser never fetched it then), or did not load.
  // (Chromium's reports of violations come buffered to an observer made later.)
  let refused = false;
  const violation = (directive, blocked) => {
    if (/^script-src/.test(directive) && blocked !== "wasm-eval") refused = true;
  };
  document.addEventListener("securitypolicyviolation", (event) => violation(event.effectiveDirective, event.blockedURI));
  const reports = typeof ReportingObserver === "function"
    ? new ReportingObserver((found) => found.forEach(({ body }) => violation(body.effectiveDirective, body.blockedURL)),
                            { types: ["csp-violation"], buffered: true })
    : null;
  reports?.observe();
  addEventListener("load", () => {
    reports?.takeRecords().forEach(({ body }) => violation(body.effectiveDirective, body.blockedURL));
    if (appArrived || reason !== null) return;
    const fetched = performance.getEntriesByName(new URL("app.js", location.href).href).length > 0;
    cannotRun(refused || !fetched ? "refused" : "missing");
  });

  // Until app.js takes them, with those kept through the last load.
  const KEPT = "typed before the new version";
  const stored = (use) => {
    try {
      return use(sessionStorage);
    } catch {
      return null; // no storage here: the keys of a load taken over are lost
    }
  };
  const lines = [];
  const ahead = (event) => {
    event.preventDefault();
    const field = document.getElementById("line");
    lines.push(field.value);
    field.value = "";
  };
  document.addEventListener("submit", ahead);
  start.takeTyped = () => {
    document.removeEventListener("submit", ahead);
    const keys = document.getElementById("keys");
    const typed = lines.map((line) => `${line}\r`).join("") + keys.value.replace(/\r?\n/g, "\r");
    lines.length = 0;
    keys.value = "";
    return typed;
  };
  start.keepTyped = (keys) => stored((storage) => storage.setItem(KEPT, keys));
  start.takeKept = () => {
    const kept = stored((storage) => storage.getItem(KEPT)) ?? "";
    stored((storage) => storage.removeItem(KEPT));
    return kept;
  };

  requestAnimationFrame(function firstFrame() {
    if (reason !== null) return;
    if (!document.getElementById("keys")) return requestAnimationFrame(firstFrame);
    if (program === programs[0]) performance.mark("first question");
    if (keysInBox) document.getElementById("keys").focus();
  });
}
