// What the page does as it is parsed, before its module (app.js) is in: a plain script of
// the site's own, as a host's Content-Security-Policy lets run, which the parser runs once
// the style sheet is in, before it reads the page's body.
// - It begins the opening program's module (the one the address names after "#", or
//   gradepoint): fetched and, where the server gives its type, compiled as it arrives, which
//   loader.js takes over; and, where a worker serves the page, the look for its
//   registration, which versions.js awaits.
// - The page came with gradepoint's first turn in the terminal's box (first-view.mjs): it
//   marks the frame that first draws it, with the style sheets in, as the first question,
//   and gives that box the keys. What is typed until app.js is in waits there for it: the
//   box's field keeps the keys, and the typing field's lines are kept (a form sent would
//   load the page again).
// - Where the box gets the keys, the page is an application to a screen reader from its
//   body's first moment: in browse mode a screen reader keeps the keys for its own commands
//   (Orca's 4 is "next heading at level 4"), and the role is what Orca goes by at the page's
//   load, whichever came first of that and the focus. Without it Orca enters focus mode on
//   the focus alone, and not at all while it believes it still reads the tab's last page
//   aloud (a page replaced as it began that leaves it so).
// - A page that cannot run says so, in place of the programs: opened as a file, or with a
//   script of its own refused or not loaded. With no script at all (JavaScript turned off,
//   or this one refused), the page says so by itself: only this script hides that text.
{
  const root = document.documentElement;
  const name = /^#[a-z]+$/.test(location.hash) ? location.hash.slice(1) : "gradepoint";
  root.classList.add("scripted");
  if (name !== "gradepoint") root.classList.add("opening-other");

  const WHY = {
    file: "This page is a file on this computer (its address begins with file:), and a browser does " +
      "not let such a page load its programs. Open it from a web server instead: in its folder, " +
      "python3 -m http.server 8000, then http://localhost:8000/.",
    refused: "The site's server refuses the page's own scripts (its Content-Security-Policy). " +
      "The page's README gives the header that lets them run.",
    missing: "A script of the page's could not be loaded. Load the page again; if this stays, " +
      "the site on the server is incomplete.",
  };
  const keysInBox = !matchMedia("(any-pointer: coarse)").matches;
  const bodyMade = new MutationObserver(() => document.body && asApplication(true));
  const asApplication = (is) => {
    bodyMade.disconnect();
    if (is) document.body.setAttribute("role", "application");
    else document.body?.removeAttribute("role");
  };

  let reason = null;
  const cannotRun = (why) => {
    reason = why;
    root.classList.add("cannot-run");
    asApplication(false); // its words are read as a page's
    const say = () => (document.getElementById("why-not").textContent = WHY[reason]);
    if (document.getElementById("why-not")) say();
    else document.addEventListener("DOMContentLoaded", say);
  };
  window.cannotRun = () => reason !== null;

  if (location.protocol === "file:") cannotRun("file");
  else {
    if (keysInBox) bodyMade.observe(root, { childList: true });
    const response = fetch(`programs/${name}.wasm`);
    const wasm = (r) => r.headers.get("content-type")?.split(";")[0].trim() === "application/wasm";
    const module = response.then((r) => (r.ok && wasm(r) ? WebAssembly.compileStreaming(r) : null));
    window.openingFetch = { name, response, module };
    module.catch(() => {}); // told where it is taken over
    try {
      if (navigator.serviceWorker?.controller) {
        window.registrationFound = navigator.serviceWorker.getRegistration();
        window.registrationFound.catch(() => {}); // told where it is awaited
      }
    } catch {
      // refused: some browsers throw at the mere look at navigator.serviceWorker
    }
  }

  // app.js, asked for before this script, says it is in (window.appArrived) as it starts: by
  // the page's load it has, or was refused by a policy (which may have said so before this
  // script ran; the browser never fetched it then), or did not load.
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
    if (window.appArrived || reason !== null) return;
    const fetched = performance.getEntriesByName(new URL("app.js", location.href).href).length > 0;
    cannotRun(refused || !fetched ? "refused" : "missing");
  });

  // Until app.js takes them (window.typedAhead.take()).
  const lines = [];
  const ahead = (event) => {
    event.preventDefault();
    const field = document.getElementById("line");
    lines.push(field.value);
    field.value = "";
  };
  document.addEventListener("submit", ahead);
  window.typedAhead = {
    take() {
      document.removeEventListener("submit", ahead);
      const keys = document.getElementById("keys");
      const typed = lines.map((line) => `${line}\r`).join("") + keys.value.replace(/\r?\n/g, "\r");
      keys.value = "";
      return typed;
    },
  };

  const styled = () => [...document.querySelectorAll("link[rel=stylesheet]")].every((link) => link.sheet);
  requestAnimationFrame(function firstFrame() {
    if (window.cannotRun()) return;
    const plain = document.getElementById("plain");
    if (document.readyState === "loading" || !styled()) return requestAnimationFrame(firstFrame);
    if (plain?.dataset.foretold !== name) return;
    plain.scrollTop = plain.scrollHeight; // the question, where a short box cuts the turn
    performance.mark("first question");
    if (keysInBox) document.getElementById("keys").focus();
  });
}
