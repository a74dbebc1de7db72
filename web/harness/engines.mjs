// The three browser engines, each from Debian's packages, behind one small interface for the
// page's test and benchmark: Chromium and Firefox through puppeteer-core (the DevTools
// protocol and WebDriver BiDi), WebKit through its WebDriver and selenium-webdriver, in
// WebKitGTK's MiniBrowser under Xvfb.
//
//   const browser = await launch("firefox");
//   const page = await browser.open(url, { width: 390, height: 844, touch: true });
//   (In Chromium also `slowdown: 4`, its processor 4 times slower, as DevTools emulates a
//   phone's, and `traced: true`, for traceEvents() from before the load on; in Chromium and
//   Firefox `scripts: false`, JavaScript turned off, and in Chromium `reducedMotion: true`,
//   reduced motion asked for. A file: address is opened as it is.)
//   await page.type("12\n"); await page.tap("#end"); await page.evaluate(() => document.title);
//   (In Chromium and Firefox, browser.opened(url) is the page that the browser opened there
//   itself, as in a new tab.)
//   A browser launched with { loads: false } gives a page as soon as it has begun to load it,
//   and does not wait for a load after: for a look at a page whose scripts are held back.
//
// Keys in type(): "\n" Enter, "\b" Backspace, "\x04" Ctrl-D, "\x03" Ctrl-C, "\t" Tab, "⇤"
// Shift+Tab, "←→↑↓" the arrows, "⇱" Home, "⇲" End. paste(text) pastes into what has the
// focus; drag(from, to) presses the mouse at one point of the window and lets it go at
// another; resize(size) gives the page another window; reload() loads it again; pdf(path)
// prints it (Chromium, Firefox); alongside(url) opens another page beside it; memoryUsed()
// the bytes it holds after a garbage collection, inFrame(fn, arg) runs in its first frame,
// beforeScripts(fn) runs fn in each document it loads from then on, before the page's own
// scripts (Chromium, Firefox; else null), accessibilityTree() its nodes and
// installabilityErrors() what keeps it from being installed and appManifest() the manifest
// it parsed, where the engine tells (Chromium), else null. A browser launched with { settings } has a reader's settings.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { Builder, By, Key } from "selenium-webdriver";
import { Origin, Pointer } from "selenium-webdriver/lib/input.js";
import { firstLine } from "./waits.mjs";

const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// What each engine needs, and the Debian package that brings it.
export const ENGINES = {
  chromium: [["/usr/bin/chromium", "chromium"]],
  firefox: [["/usr/bin/firefox-esr", "firefox-esr"]],
  webkit: [["/usr/bin/WebKitWebDriver", "webkit2gtk-driver"], [MINIBROWSER, "webkit2gtk-driver"],
           ["/usr/bin/Xvfb", "xvfb"]],
};

// The packages missing for `engine`, as a sentence, or null.
export function missing(engine) {
  const packages = [...new Set(ENGINES[engine].filter(([path]) => !existsSync(path)).map(([, p]) => p))];
  return packages.length === 0 ? null
    : `${engine} is not installed: apt-get install ${packages.join(" ")}`;
}

// Without the network Chromium would try, and fail, to reach its services at every start.
const CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];

// Chromium tells a screen reader of its pages only when asked to, or when it has seen one
// ask at its start; its window fills the display.
const CHROMIUM_DESKTOP = ["--force-renderer-accessibility", "--window-position=0,0", "--start-maximized"];

const PUPPETEER_KEYS = { "\n": ["Enter"], "\b": ["Backspace"], "\x04": ["Control", "KeyD"],
                         "\x03": ["Control", "KeyC"], "\t": ["Tab"], "⇤": ["Shift", "Tab"],
                         "←": ["ArrowLeft"], "→": ["ArrowRight"], "↑": ["ArrowUp"], "↓": ["ArrowDown"],
                         "⇱": ["Home"], "⇲": ["End"] };
const WEBDRIVER_KEYS = { "\n": [Key.ENTER], "\b": [Key.BACK_SPACE], "\x04": [Key.CONTROL, "d"],
                         "\x03": [Key.CONTROL, "c"], "\t": [Key.TAB], "⇤": [Key.SHIFT, Key.TAB],
                         "←": [Key.ARROW_LEFT], "→": [Key.ARROW_RIGHT], "↑": [Key.ARROW_UP],
                         "↓": [Key.ARROW_DOWN], "⇱": [Key.HOME], "⇲": [Key.END] };

// How far down an element a finger taps it.
const TAP_HEIGHT = 0.8;

function script(fn, arg) {
  return `return (${fn})(${JSON.stringify(arg ?? null)});`;
}

// `desktop`: the browser's window on that display and session (desktop.mjs) instead of
// headless, with its accessibility on for the screen reader there.
// `settings`, a reader's own, where the engine's automation can set them (Chromium, Firefox):
// `minimumFontSize` (px) and `forcedColours` (a high-contrast theme's, in Chromium emulated).
export async function launch(engine, desktop = null, { loads = true, settings = {} } = {}) {
  const lacking = missing(engine);
  if (lacking) throw new Error(lacking);
  if (engine === "webkit") {
    if (Object.keys(settings).length > 0) throw new Error("WebKit's WebDriver sets no reader's settings");
    return launchWebKit(loads);
  }
  const headless = !desktop;
  const env = desktop ? desktop.env : process.env;
  const profile = engine === "chromium" ? chromiumProfile(settings) : null;
  const browser = await puppeteer.launch(engine === "chromium"
    ? { executablePath: "/usr/bin/chromium", headless, env, userDataDir: profile ?? undefined,
        args: [...CHROMIUM_FLAGS, ...(desktop ? CHROMIUM_DESKTOP : [])] }
    : { browser: "firefox", executablePath: "/usr/bin/firefox-esr", headless, env, extraPrefsFirefox: firefoxPrefs(settings),
        args: desktop ? ["--width", `${desktop.width}`, "--height", `${desktop.height}`] : [] });
  return {
    version: await browser.version(),
    async open(url, { width, height, touch = false, slowdown = 1, traced = false, scripts = true, reducedMotion = false }) {
      const page = await browser.newPage();
      if (!scripts) await page.setJavaScriptEnabled(false);
      const features = [...(reducedMotion ? [{ name: "prefers-reduced-motion", value: "reduce" }] : []),
                        ...(settings.forcedColours && engine === "chromium" ? [{ name: "forced-colors", value: "active" }] : [])];
      if (features.length > 0) await page.emulateMediaFeatures(features);
      const mobile = touch && engine === "chromium";
      await page.setViewport({ width, height, hasTouch: mobile, isMobile: mobile });
      if (slowdown !== 1) await page.emulateCPUThrottling(slowdown);
      if (traced) await page.tracing.start({ categories: ["devtools.timeline", "blink.user_timing"] });
      if (loads) await page.goto(url);
      else page.goto(url).catch(() => {}); // what comes of it, the caller looks at
      return new PuppeteerPage(page, engine, mobile);
    },
    // A page that the browser opened at `url` itself, as a link into a new tab does.
    async opened(url) {
      const target = await browser.waitForTarget((found) => found.type() === "page" && found.url() === url);
      return new PuppeteerPage(await target.page(), engine, false);
    },
    close: async () => {
      await browser.close();
      if (profile) rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A profile of Chromium's own for a minimum font size, which only its preferences set; null
// for none.
function chromiumProfile({ minimumFontSize }) {
  if (!minimumFontSize) return null;
  const profile = mkdtempSync(join(tmpdir(), "chromium-"));
  mkdirSync(join(profile, "Default"));
  writeFileSync(join(profile, "Default", "Preferences"),
                JSON.stringify({ webkit: { webprefs: { minimum_font_size: minimumFontSize, minimum_logical_font_size: minimumFontSize } } }));
  return profile;
}

// Firefox's: `document_color_use` 2 uses the system's colours alone, as a high-contrast theme
// does.
function firefoxPrefs({ minimumFontSize, forcedColours }) {
  return { ...(minimumFontSize ? { "font.minimum-size.x-western": minimumFontSize } : {}),
           ...(forcedColours ? { "browser.display.document_color_use": 2 } : {}) };
}

class Page {
  // Polls `fn(arg)` in the page until it is true; fails with `message` after `ms`.
  async waitFor(fn, arg, ms, message) {
    const until = Date.now() + ms;
    for (;;) {
      if (await this.evaluate(fn, arg)) return;
      if (Date.now() > until) throw new Error(message);
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }

  // A paste as the browser gives it to the page: an event that carries the text. (Firefox
  // empties the data of a ClipboardEvent made by a page, so the event carries it itself.)
  paste(text) {
    return this.evaluate((pasted) => {
      const data = new DataTransfer();
      data.setData("text/plain", pasted);
      const event = new Event("paste", { bubbles: true, cancelable: true });
      Object.defineProperty(event, "clipboardData", { value: data });
      document.activeElement.dispatchEvent(event);
    }, text);
  }
}

class PuppeteerPage extends Page {
  constructor(page, engine, mobile) {
    super();
    this.page = page;
    this.engine = engine;
    this.mobile = mobile;
    this.errors = [];
    page.on("pageerror", (error) => this.errors.push(error.message));
  }

  evaluate(fn, arg) {
    return this.page.evaluate(script(fn, arg).replace(/^return /, ""));
  }

  // Runs a script's source in the page, as the automation's own, which the page's policy
  // (no eval) leaves alone.
  addScript(source) {
    return this.page.evaluate(`${source};\nnull`);
  }

  // `fn(arg)` in the page's first frame.
  inFrame(fn, arg) {
    const frame = this.page.frames().find((found) => found.parentFrame() === this.page.mainFrame());
    if (!frame) throw new Error("the page has no frame");
    return frame.evaluate(script(fn, arg).replace(/^return /, ""));
  }

  resize({ width, height }) {
    return this.page.setViewport({ width, height, hasTouch: this.mobile, isMobile: this.mobile });
  }

  reload() {
    return this.page.reload();
  }

  // `fn` run in each document that the page loads from now on, before any of its own
  // scripts, until forget(handle) with what this gives.
  async beforeScripts(fn) {
    return (await this.page.evaluateOnNewDocument(fn)).identifier;
  }

  forget(handle) {
    return this.page.removeScriptToEvaluateOnNewDocument(handle);
  }

  // A pinch zoom to `scale`: the page's visual viewport scaled, as a finger's would, in
  // Chromium's emulation of a phone; false where the engine has none.
  async zoom(scale) {
    const done = await this.devtools((session) => session.send("Emulation.setPageScaleFactor", { pageScaleFactor: scale }));
    if (done === null) return false;
    await this.waitFor((wanted) => window.visualViewport.scale === wanted, scale, 5000, `the page is not zoomed to ${scale}`);
    return true;
  }

  // `ask(session)` with a DevTools session of the page's, where the engine has one
  // (Chromium), else null.
  async devtools(ask) {
    if (this.engine !== "chromium") return null;
    const session = await this.page.createCDPSession();
    try {
      return await ask(session);
    } finally {
      await session.detach();
    }
  }

  // What keeps the page from being installed, in Chromium's words.
  installabilityErrors() {
    return this.devtools(async (session) => (await session.send("Page.getInstallabilityErrors")).installabilityErrors);
  }

  // The page's manifest as Chromium parsed it, its addresses resolved: { startUrl, scope, … }.
  async appManifest() {
    const found = await this.devtools((session) => session.send("Page.getAppManifest"));
    if (found === null) return null;
    if (!found.manifest) throw new Error(`this Chromium does not tell the manifest it parsed (${JSON.stringify(found.errors)})`);
    return found.manifest;
  }

  // The JS heap, the browser's own objects of the page (the embedder's heap) and the
  // memory of array buffers, where the page's bytes are.
  memoryUsed() {
    return this.devtools(async (session) => {
      await session.send("HeapProfiler.collectGarbage");
      const found = await session.send("Runtime.getHeapUsage");
      if (found.backingStorageSize === undefined || found.embedderHeapUsedSize === undefined)
        throw new Error("this Chromium does not tell the memory of array buffers (Runtime.getHeapUsage)");
      return found.usedSize + found.embedderHeapUsedSize + found.backingStorageSize;
    });
  }

  // The trace's events since the page was opened with `traced`.
  async traceEvents() {
    return JSON.parse(Buffer.from(await this.page.tracing.stop()).toString()).traceEvents;
  }

  // The whole accessibility tree.
  accessibilityTree() {
    return this.devtools(async (session) => (await session.send("Accessibility.getFullAXTree")).nodes);
  }

  async type(keys) {
    for (const key of keys) {
      const chord = PUPPETEER_KEYS[key];
      if (!chord) await this.page.keyboard.type(key);
      else if (chord.length === 1) await this.page.keyboard.press(chord[0]);
      else {
        await this.page.keyboard.down(chord[0]);
        await this.page.keyboard.press(chord[1]);
        await this.page.keyboard.up(chord[0]);
      }
    }
  }

  click(selector) {
    return this.page.click(selector);
  }

  // The mouse pressed at `from` and let go at `to`, points in the window, as a selection is
  // made.
  async drag([fromX, fromY], [toX, toY]) {
    const { mouse } = this.page;
    await mouse.move(fromX, fromY);
    await mouse.down();
    await mouse.move(toX, toY, { steps: 8 });
    await mouse.up();
  }

  // A finger taps what is in view: the element is scrolled into it first. It taps low on
  // the element, where a scroll bar under it could take the tap.
  // In a page zoomed in, the point is where the zoomed view shows it: DevTools takes it in
  // the page's pixels from the view's corner.
  async tap(selector) {
    const [x, y] = await this.evaluate(({ found, height }) => {
      const element = document.querySelector(found);
      element.scrollIntoView({ block: "nearest", inline: "nearest" });
      const box = element.getBoundingClientRect();
      const view = window.visualViewport;
      return [box.x + box.width / 2 - view.offsetLeft, box.y + box.height * height - view.offsetTop];
    }, { found: selector, height: TAP_HEIGHT });
    await this.page.touchscreen.tap(x, y);
  }

  screenshot(path) {
    return this.page.screenshot({ path });
  }

  // The page printed to a PDF at `path`, its backgrounds too, as a browser set to print them.
  pdf(path) {
    return this.page.pdf({ path, printBackground: true });
  }

  // Another page open at `url` (a tab), once it has loaded; close() closes it.
  async alongside(url) {
    const other = await this.page.browser().newPage();
    await other.goto(url);
    return { close: () => other.close() };
  }

  close() {
    return this.page.close();
  }
}

function freePort() {
  return new Promise((resolve) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// MiniBrowser needs a display: a private Xvfb, started here and ended with the browser.
async function launchWebKit(loads) {
  // Xvfb picks a free display itself: a number of our own could be one still held by the
  // Xvfb of a WebKit just closed, or of a test running beside this one.
  const xvfb = spawn("/usr/bin/Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                     { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const display = `:${await firstLine(xvfb.stdio[3], "Xvfb did not start").catch((error) => {
    xvfb.kill();
    throw error;
  })}`;
  const port = await freePort();
  const env = { ...process.env, DISPLAY: display };
  const driverProcess = spawn("/usr/bin/WebKitWebDriver", [`--port=${port}`], { stdio: "ignore", env });
  const stop = () => {
    driverProcess.kill();
    xvfb.kill();
  };
  try {
    // Without a display the session would hang with no error: give it a time limit.
    const driver = await Promise.race([
      retry(() => new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
        browserName: "MiniBrowser",
        "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] },
        pageLoadStrategy: loads ? "normal" : "none",
      }).build()),
      new Promise((_, reject) => setTimeout(() => reject(new Error("WebKit did not start in 30 s")), 30000)),
    ]);
    const version = `WebKitGTK ${(await driver.getCapabilities()).get("browserVersion")}`;
    return {
      version,
      async open(url, size) {
        return WebKitPage.open(driver, url, size);
      },
      async close() {
        await driver.quit().catch(() => {});
        stop();
      },
    };
  } catch (error) {
    stop();
    throw error;
  }
}

async function retry(make) {
  for (let attempt = 0; ; ++attempt) {
    try {
      return await make();
    } catch (error) {
      if (attempt === 40) throw error;
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }
}

// MiniBrowser's window is never narrower than its toolbar (447 px): the page is shown in a
// frame of the size asked for, which is the page's whole window as far as it can tell, so
// that it can take any size, and another while it runs. The frame comes from the page's
// own server (serve.mjs), since a page in a frame of another origin is no secure context:
// WebKit gives it no service worker.
const FRAME = (url, { width, height }) =>
  `${new URL(url).origin}/.frame?src=${encodeURIComponent(url)}&width=${width}&height=${height}`;

class WebKitPage extends Page {
  static async open(driver, url, size) {
    const page = new WebKitPage(driver);
    await driver.switchTo().defaultContent();
    if (size.scripts === false) throw new Error("WebKit's WebDriver cannot turn JavaScript off");
    if (url.startsWith("file:")) {
      await driver.get(url); // no server to frame it: the window's own size
      return page;
    }
    const framing = FRAME(url, size);
    await driver.get(framing);
    // Where the driver waits for no load, the frame is there once the page that holds it is
    // (and the last page, until then, may go as it is asked).
    const there = (address) => location.href === address && document.querySelector("iframe") !== null;
    await retry(async () => {
      if (!(await page.evaluate(there, framing))) throw new Error("the frame does not come");
    });
    await page.resize(size);
    return page;
  }

  // WebKit's WebDriver runs nothing in a page before its own scripts.
  beforeScripts() {
    return null;
  }

  forget() {}

  // The frame's page loaded again, as a reload of the window would (the frame itself is not:
  // its server may be gone). Done once the old page is.
  async reload() {
    await this.evaluate(() => {
      window.reloaded = true;
      setTimeout(() => location.reload());
    });
    const until = Date.now() + 10000;
    while (await this.evaluate(() => window.reloaded).catch(() => true)) {
      if (Date.now() > until) throw new Error("the page does not load again");
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }

  async resize({ width, height }) {
    this.size = { width, height };
    const driver = this.driver;
    await driver.switchTo().defaultContent();
    const chrome = await driver.executeScript("return [outerWidth - innerWidth, outerHeight - innerHeight]");
    await driver.manage().window().setRect({ x: 0, y: 0, width: Math.max(width, 500) + chrome[0],
                                             height: height + chrome[1] });
    await driver.executeScript(`const frame = document.querySelector("iframe");
      frame.style.width = "${width}px"; frame.style.height = "${height}px";`);
    await driver.switchTo().frame(0);
    await this.waitFor((size) => innerWidth === size.width && innerHeight === size.height, { width, height },
                       5000, `the frame does not take ${width}x${height}`);
  }

  memoryUsed() {
    return null;
  }

  installabilityErrors() {
    return null;
  }

  appManifest() {
    return null;
  }

  accessibilityTree() {
    return null;
  }

  constructor(driver) {
    super();
    this.driver = driver;
    this.errors = [];
  }

  evaluate(fn, arg) {
    return this.driver.executeScript(script(fn, arg));
  }

  addScript(source) {
    return this.driver.executeScript(`${source};\nreturn null;`);
  }

  async inFrame(fn, arg) {
    await this.driver.switchTo().frame(0);
    try {
      return await this.driver.executeScript(script(fn, arg));
    } finally {
      await this.driver.switchTo().parentFrame();
    }
  }

  async type(keys) {
    const actions = this.driver.actions();
    for (const key of keys) {
      const chord = WEBDRIVER_KEYS[key];
      if (!chord) actions.sendKeys(key);
      else if (chord.length === 1) actions.sendKeys(chord[0]);
      else actions.keyDown(chord[0]).sendKeys(chord[1]).keyUp(chord[0]);
    }
    await actions.perform();
  }

  async click(selector) {
    await (await this.driver.findElement(By.css(selector))).click();
  }

  // (The frame is at the window's top left.)
  async drag([fromX, fromY], [toX, toY]) {
    const at = (x, y) => ({ origin: Origin.VIEWPORT, x: Math.round(x), y: Math.round(y) });
    await this.driver.actions().move(at(fromX, fromY)).press().move({ ...at(toX, toY), duration: 200 }).release().perform();
  }

  // WebKitGTK's WebDriver turns a touch into mouse events: the page is told first, by the
  // pointer event a touch screen begins with, that a finger is down there. The finger goes
  // where the window shows the element, low on it as in Chromium and Firefox. (The frame is
  // at the window's top left.)
  async tap(selector) {
    const [x, y] = await this.evaluate(({ found, height }) => {
      const element = document.querySelector(found);
      element.scrollIntoView({ block: "nearest", inline: "nearest" });
      const box = element.getBoundingClientRect();
      const point = [box.x + box.width / 2, box.y + box.height * height];
      element.dispatchEvent(new PointerEvent("pointerdown", { pointerType: "touch", bubbles: true,
        clientX: point[0], clientY: point[1] }));
      return point.map(Math.round);
    }, { found: selector, height: TAP_HEIGHT });
    const finger = new Pointer("finger", Pointer.Type.TOUCH);
    await this.driver.actions().insert(finger, finger.move({ origin: Origin.VIEWPORT, x, y }), finger.press(),
                                       finger.release()).perform();
  }

  async screenshot(path) {
    writeFileSync(path, Buffer.from(await this.driver.takeScreenshot(), "base64"));
  }

  pdf() {
    throw new Error("WebKit's WebDriver prints nothing");
  }

  // Another page open at `url`, once it has loaded: a second frame beside the page's, in the
  // window's page (MiniBrowser's WebDriver has the one window); close() takes it away.
  async alongside(url) {
    const driver = this.driver;
    const inWindow = async (source, ...args) => {
      await driver.switchTo().defaultContent();
      try {
        return await driver.executeScript(source, ...args);
      } finally {
        await driver.switchTo().frame(0);
      }
    };
    await inWindow(`const frame = document.createElement("iframe"); frame.id = "alongside"; frame.src = arguments[0];
      document.body.append(frame);`, url);
    await retry(async () => {
      const loaded = await inWindow(`return document.getElementById("alongside").contentDocument?.readyState === "complete";`);
      if (!loaded) throw new Error("the page alongside does not load");
    });
    return { close: () => inWindow(`document.getElementById("alongside").remove();`) };
  }

  async close() {}
}
