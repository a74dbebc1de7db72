// The first echo for bench/page.mjs: "4" typed as soon as the page has the keys (the plain
// view's field has the focus), from the page's start to the frame that shows it after
// gradepoint's first question; at a third tab's load of the site, from its worker, beside two
// of its pages, with a new version waiting to take over (the site rebuilt with its page's title
// changed, and its worker written again) and without. From 127.0.0.1.
import { execFileSync } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launch } from "../web/harness/engines.mjs";
import { serve } from "../web/harness/serve.mjs";

const LAPTOP = { width: 1280, height: 800 };
const ECHOED = "theory course :4";

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(page, fn, message, arg = null) {
  for (const end = Date.now() + 30000; Date.now() < end; await pause(10)) {
    const found = await page.evaluate(fn, arg).catch(() => null);
    if (found) return found;
  }
  throw new Error(message);
}

// The page's worker is active, and keeps the site; run in the page.
const active = async () => (await navigator.serviceWorker.getRegistration())?.active?.state === "activated";

// A new worker has installed and waits; run in the page.
async function newVersionWaits() {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update().catch(() => {});
  const worker = registration.installing ?? registration.waiting;
  if (!worker) return false;
  if (worker.state === "installed") return true;
  return new Promise((resolve) => worker.addEventListener("statechange", () => worker.state === "installed" && resolve(true)));
}

// Looks, frame by frame, for the echo in the terminal's box, and notes when it is drawn; run
// in the page.
function watchEcho(text) {
  const look = () => {
    if (document.getElementById("terminal").textContent.includes(text)) window.echoedAt = performance.now();
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

// The site in a folder of its own, rebuilt as a new version would be.
function rebuild(site, root) {
  const html = join(site, "index.html");
  writeFileSync(html, readFileSync(html, "utf8").replace("</title>", " (rebuilt)</title>"));
  execFileSync("cmake", [`-DSITE=${site}`, `-DTEMPLATE=${join(root, "web", "page", "worker.js.in")}`,
                         "-P", join(root, "web", "worker.cmake")]);
}

// Milliseconds to the first echo at each of `loads` loads, in `engine`, with a new version
// waiting or not.
async function echoes(engine, root, loads, waiting) {
  const site = mkdtempSync(join(tmpdir(), "site-"));
  cpSync(join(root, "web", "site"), site, { recursive: true });
  const server = await serve(site, { caching: true });
  const browser = await launch(engine, null, { loads: false });
  try {
    const first = await browser.open(`${server.address}#gradepoint`, LAPTOP);
    await until(first, active, "no worker keeps the site");
    const second = await first.alongside(server.address);
    if (waiting) {
      rebuild(site, root);
      await until(first, newVersionWaits, "no new version waits");
    }
    const found = [];
    for (let load = 0; load < loads; ++load) {
      const page = await browser.open(`${server.address}#gradepoint`, LAPTOP);
      await until(page, () => document.activeElement?.id === "keys", "the keys never reach the page");
      await page.evaluate(watchEcho, ECHOED);
      await page.type("4");
      found.push(await until(page, () => window.echoedAt, "the echo is never drawn"));
      await page.close();
    }
    await second.close();
    await first.close();
    return { version: browser.version, found };
  } finally {
    await browser.close();
    await server.stop();
    rmSync(site, { recursive: true, force: true });
  }
}

export async function firstEchoes(engine, root, loads) {
  const alone = await echoes(engine, root, loads, false);
  const waiting = await echoes(engine, root, loads, true);
  return { version: alone.version, alone: alone.found, waiting: waiting.found };
}
