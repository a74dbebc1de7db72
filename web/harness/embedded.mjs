// The page in a frame of another site's page, as a course puts it: it runs, plain or with a
// sandbox that allows its scripts and its own site; a sandbox that gives it no origin of
// its own (no allow-same-origin) loads none of its modules, and the page says that the
// frame is why, and what the course page must allow. The frame that the site's README gives
// to paste runs as it stands, and with the sandbox that the README says such a frame needs.
import assert from "node:assert/strict";
import { eventually } from "./waits.mjs";

// The frame's sandbox (null for none; for the README's frame, "README": the one it names),
// what the page in it must show, and whether it is the README's frame, pasted.
export const FRAMES = [
  [null, "runs"],
  ["allow-scripts allow-same-origin", "runs"],
  ["allow-scripts", "This page is in a frame whose sandbox keeps it from loading its programs. The page that holds the " +
    "frame must allow their load from the frame's own site: sandbox=\"allow-scripts allow-same-origin\" (the page's " +
    "README gives the frame to paste)."],
  [null, "runs", "pasted"],
  ["README", "runs", "pasted"],
];

export const frameNamed = ([sandbox, , pasted]) =>
  pasted ? `the README's frame pasted${sandbox === null ? " as it stands" : ", with the sandbox it names"}`
         : sandbox === null ? "no sandbox" : `sandbox "${sandbox}"`;

// The README's placeholder for the site's address, in its frame to paste.
const PLACEHOLDER = "https://example.org/arithmetic/";

// The frame to paste that the site's README gives, as it stands but for the site's address;
// with `sandboxed`, with the sandbox that the README says a sandboxed frame must have.
async function pastedFrame(address, sandboxed) {
  const readme = await (await fetch(new URL("README.md", address))).text();
  const frame = readme.match(/^ {4}(<iframe[^]*?<\/iframe>)/m)?.[1];
  assert.ok(frame?.includes(PLACEHOLDER), `the site's README gives no frame of ${PLACEHOLDER} to paste`);
  const sandbox = readme.match(/sandbox="([^"]*)"/)?.[1];
  assert.ok(sandbox, "the site's README names no sandbox for a frame");
  const pasted = frame.replace(PLACEHOLDER, address);
  return sandboxed ? pasted.replace("<iframe ", `<iframe sandbox="${sandbox}" `) : pasted;
}

const LAPTOP = { width: 1280, height: 800 };

// What the page in the frame shows; run there.
function shown() {
  const visible = (id) => getComputedStyle(document.getElementById(id)).display !== "none";
  return { state: window.suite?.state ?? null, screen: window.suite?.screen?.() ?? "", programs: visible("programs"),
           notice: visible("cannot-run") ? document.getElementById("why-not").textContent.replace(/\s+/g, " ").trim() : null };
}

// The site at `address` (127.0.0.1) framed by a page of localhost's, another site.
export async function checkFramed(browser, address, [sandbox, wanted, pasted]) {
  const site = new URL(address);
  const course = new URL("/.course", `http://localhost:${site.port}`);
  if (pasted) {
    course.searchParams.set("frame", await pastedFrame(address, sandbox !== null));
  } else {
    course.searchParams.set("src", `${address}#signtest`);
    if (sandbox !== null) course.searchParams.set("sandbox", sandbox);
  }
  const page = await browser.open(course.href, LAPTOP);
  const where = `in a frame of another site, ${frameNamed([sandbox, wanted, pasted])}`;
  try {
    if (wanted === "runs") {
      await eventually(async () => (await page.inFrame(shown)).state === "waiting", `the page does not run ${where}`);
      const found = await page.inFrame(shown);
      assert.ok(found.screen.trimEnd().endsWith("Please enter your confused number..."), `the screen ${where}: ${found.screen}`);
    } else {
      await eventually(async () => (await page.inFrame(shown)).notice === wanted, `the page does not say why it cannot run ${where}`);
      assert.equal((await page.inFrame(shown)).programs, false, `the programs are shown ${where}`);
    }
  } finally {
    await page.close();
  }
}
