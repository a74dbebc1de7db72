// The service worker: a line marked offline or updated runs on a server of its own
// whose site the page's service worker keeps whole, and then with that server stopped; an
// update is taken only when whole, and the old version's cache goes. A line marked
// installable checks the icons the manifest and the page link, and that Chromium names
// nothing that keeps the page from being installed.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { nativeOutput, root, site } from "./build.mjs";
import { serve } from "./serve.mjs";
import { eventually } from "./waits.mjs";

// The versions the page's cache holds, and the files of each; run in the page.
async function kept() {
  const found = {};
  for (const name of await caches.keys()) {
    const files = (await (await caches.open(name)).keys()).map((request) => new URL(request.url).pathname.slice(1));
    found[name.split(" ").at(-1)] = files.sort();
  }
  return found;
}

// The site's files that its worker keeps, and their version, as the build wrote them; the
// page is kept by its folder's address ("") too.
function keeps(folder) {
  const files = readdirSync(folder, { recursive: true, withFileTypes: true }).filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name).slice(folder.length + 1))
    .filter((name) => name !== "worker.js").sort();
  const version = readFileSync(join(folder, "worker.js"), "utf8").match(/\$\{PREFIX\}([0-9a-f]{16})`/)[1];
  return { [version]: ["", ...files] };
}

// Whether the worker controls the page; run in the page.
const controlled = () => navigator.serviceWorker?.controller?.state === "activated";

// Waits until the page is loaded and its program started, through the loads the worker
// asks for.
const started = (page, message) =>
  eventually(async () => ["running", "waiting"].includes(await page.evaluate(() => window.suite?.state)), message);

// Each engine runs service workers under its automation here; a page framed by another
// origin (a data: URL, about:blank) is no secure context, and WebKit gives it none.
const NO_WORKER = (engine) => `no service worker took the page in ${engine} within 20 s ` +
  "(each engine runs them under automation here, in a page of a secure context, framed by none or by its own origin)";

// The line's page, on a server of its own (see offline and updated in table.mjs), as the
// worker alone serves it; then `play(page)`.
export async function underWorker(browser, line, engine, play) {
  const [program, size, how] = line;
  const copy = mkdtempSync(join(tmpdir(), "site-"));
  cpSync(site, copy, { recursive: true });
  const added = statSync(join(copy, "worker.js")).size + statSync(join(copy, "manifest.webmanifest")).size;
  assert.ok(added <= 10240, `the worker and the manifest take ${added} bytes`);
  let server = await serve(copy, { caching: true });
  try {
    const page = await browser.open(`${server.address}#${program}`, { ...size, touch: how === "touch" });
    try {
      await page.waitFor(controlled, null, 20000, NO_WORKER(engine));
      await eventually(async () => Object.keys(await page.evaluate(kept)).length > 0, "nothing is kept");
      assert.deepEqual(await page.evaluate(kept), keeps(copy), "the first version kept");
      if (line.worker === "updated") {
        await server.stop();
        server = await rebuilt(page, copy, server.port);
      }
      await server.stop();
      await page.reload();
      await started(page, `the page does not load from its worker with the server stopped in ${engine}`);
      await play(page);
    } finally {
      await page.close();
    }
  } finally {
    await server.stop();
    rmSync(copy, { recursive: true, force: true });
  }
}

// What comes of an update of the page's worker: "installed" (it waits to take over), or
// "redundant" or "none" (its install failed); run in the page.
async function updateOutcome() {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update().catch(() => {});
  const worker = registration.installing;
  if (worker === null) return registration.waiting ? "installed" : "none";
  return new Promise((resolve) => {
    const settled = () => ["installed", "redundant"].includes(worker.state) && resolve(worker.state);
    worker.addEventListener("statechange", settled);
    settled();
  });
}

// The site rebuilt with its page's title changed, and served again at `port`: first as a
// server caught halfway through the update would serve it (the new worker, the old page),
// which the worker must not keep; then whole, which the page must show after two loads,
// with the old version's cache gone. The server.
async function rebuilt(page, copy, port) {
  const html = join(copy, "index.html");
  const old = readFileSync(html, "utf8");
  const changed = old.replace("</title>", " (rebuilt)</title>");
  const before = await page.evaluate(kept);
  writeFileSync(html, changed);
  execFileSync("cmake", [`-DSITE=${copy}`, `-DTEMPLATE=${join(root, "web", "page", "worker.js.in")}`,
                         "-P", join(root, "web", "worker.cmake")]);
  writeFileSync(html, old);
  const server = await serve(copy, { port, caching: true });
  try {
    await installTwice(page, html, changed, before);
  } catch (error) {
    await server.stop();
    throw error;
  }
  return server;
}

async function installTwice(page, html, changed, before) {
  await page.reload();
  await started(page, "the page does not load again");
  assert.notEqual(await page.evaluate(updateOutcome), "installed", "the worker takes a half-updated site");
  assert.deepEqual(await page.evaluate(kept), before, "the version kept after a half-updated site");
  writeFileSync(html, changed);
  await page.reload(); // which finds the new version: its worker fetches it, and waits
  await started(page, "the page does not load again");
  assert.equal(await page.evaluate(updateOutcome), "installed", "no new worker waits to take over");
  await readyBesideAnother(page);
  await takesOverWithKeys(page);
  const wanted = keeps(dirname(html));
  await eventually(async () => Object.keys(await page.evaluate(kept)).join() === Object.keys(wanted).join(),
                   "the old version's cache is still there");
  assert.deepEqual(await page.evaluate(kept), wanted, "the new version kept");
}

// With another page of the site open, a load runs the version it has and its program at
// once, and says that a new one is ready; the new one still waits.
const READY = "A new version of this page is ready. It opens at a load of the page once the site's other tabs are closed.";
async function readyBesideAnother(page) {
  const other = await page.alongside(await page.evaluate(() => location.href.split("#")[0]));
  try {
    await page.reload();
    await started(page, "the page does not load again beside another");
    await eventually(async () => (await page.evaluate(() => document.getElementById("version").textContent)) === READY,
                     "the page does not say that a new version is ready, beside another page of the site");
    assert.ok(!(await page.evaluate(() => document.title)).endsWith("(rebuilt)"), "the new version took over beside another page");
    assert.equal(await page.evaluate(updateOutcome), "installed", "the new worker no longer waits, beside another page");
  } finally {
    await other.close();
  }
}

// The new version takes over at a load, where no other page of the site is open, and the
// page loads again from it. Where the engine can hold that back a while (a script of the
// test's before the page's own, which keeps the page's word to the new worker until let go),
// an answer's first key is typed at the old version's question, and the rest once the new
// version's page has started: the new program has them after its first question, once and
// in the order typed, and a load after that types none of them again.
async function takesOverWithKeys(page) {
  const held = await page.beforeScripts(holdTakeOver);
  await page.reload();
  const rebuilt = () => eventually(async () => (await page.evaluate(() => document.title)).endsWith("(rebuilt)"),
                                   "the changed file is not served");
  if (held === null) {
    await rebuilt();
    return started(page, "the new version does not load");
  }
  const program = await page.evaluate(() => location.hash.slice(1));
  const shown = () => window.suite.screen().replace(/\s+$/, "");
  await page.waitFor(() => window.suite?.state === "waiting", null, 20000, "the old version does not ask");
  const question = await page.evaluate(shown);
  await page.type("3");
  await eventually(async () => (await page.evaluate(shown)) === `${question}\n3`, "the old version does not echo the key");
  await page.forget(held);
  await page.evaluate(() => window.takeOverHeld.release());
  await rebuilt();
  await started(page, "the new version does not load");
  await eventually(async () => (await page.evaluate(shown)) === `${question}\n3`,
                   `the new version does not show the key typed at the old one's question after its own: ${JSON.stringify(await page.evaluate(shown))}`);
  await page.type("\n");
  await eventually(async () => (await page.evaluate(shown)).length > `${question}\n3\n`.length,
                   "the new version does not answer the key typed at the old one and Enter");
  await page.evaluate(() => window.suite.rendered());
  const answered = await page.evaluate(shown);
  const written = nativeOutput(program, "3\n").toString();
  assert.ok(answered.startsWith(`${question}\n3\n`) && written.startsWith(`${question}\n${answered.slice(question.length + 3)}`),
            `the new version's screen after a key typed at the old one and Enter: ${JSON.stringify(answered)}`);
  await page.reload();
  await page.waitFor(() => window.suite?.state === "waiting", null, 20000, "the page does not ask again");
  assert.equal(await page.evaluate(shown), question, "a load after the new version's types its keys again");
}

// Run before the page's scripts: the page's word to a waiting worker that it is to take over
// is kept until window.takeOverHeld.release().
function holdTakeOver() {
  let held = true;
  window.takeOverHeld = { release: () => (held = false) };
  const post = ServiceWorker.prototype.postMessage;
  ServiceWorker.prototype.postMessage = function (message, ...rest) {
    if (message === "take over" && held) return undefined;
    return post.call(this, message, ...rest);
  };
}

// The manifest's icons load at the sizes it gives, Chromium tells of no reason that keeps
// the page from being installed, and the app it installs opens the site's folder and keeps
// to it (its start_url and scope, as the browser parsed them). (The page links the manifest
// once its first turn is drawn.)
export async function checkInstallable(page) {
  await eventually(() => page.evaluate(() => document.querySelector('link[rel="manifest"]') !== null),
                   "the page links no manifest");
  const icons = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const manifest = await (await fetch(link.href)).json();
    return Promise.all(manifest.icons.map(async (icon) => {
      const image = new Image();
      image.src = new URL(icon.src, link.href);
      await image.decode();
      return [icon.sizes, `${image.naturalWidth}x${image.naturalHeight}`];
    }));
  });
  assert.ok(icons.length >= 3, "the manifest names fewer than three icons");
  for (const [sizes, loaded] of icons) assert.equal(loaded, sizes, "an icon's size");
  // The page's own icon links too, which an iPhone's home screen takes.
  const linked = await page.evaluate(() => Promise.all([...document.querySelectorAll('link[rel~="icon"], link[rel="apple-touch-icon"]')]
    .map(async (link) => {
      const image = new Image();
      image.src = link.href;
      return image.decode().then(() => null, () => link.getAttribute("href"));
    })));
  assert.ok(linked.length >= 2, "the page links fewer than two icons");
  assert.deepEqual(linked.filter((failed) => failed !== null), [], "icons the page links that do not load");
  const errors = await page.installabilityErrors();
  if (errors !== null) assert.deepEqual(errors, [], "Chromium's installability errors");
  // Installed, the app opens the site's folder and stays in it, wherever a host has put it.
  const folder = await page.evaluate(() => new URL(".", location.href).href);
  const parsed = (await page.appManifest()) ?? (await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const manifest = await (await fetch(link.href)).json();
    return { startUrl: new URL(manifest.start_url, link.href).href, scope: new URL(manifest.scope, link.href).href };
  }));
  assert.deepEqual({ startUrl: parsed.startUrl, scope: parsed.scope }, { startUrl: folder, scope: folder },
                   "where the installed app opens, and the addresses it keeps to");
}
