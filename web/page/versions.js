// After one visit the page runs offline (worker.js). A new version, once fetched, waits
// for a load of the page: then, while the page runs, it takes over if no other page of the
// site is open, and the page loads again from it; else the page says that it is ready.
// Nothing waits on it, nor on the network: the look for a newer version goes on while the
// page runs (keepOffline). Where service workers
// are refused (a file: URL, a private window), or the browser has none, the page runs from
// the network.

// The worker is registered, and so looks for a new version and, at the first visit,
// fetches the whole site; the page does so once, when its first turn is drawn (app.js).
export function keepOffline() {
  try {
    navigator.serviceWorker?.register("worker.js").catch(() => {});
  } catch {
    // refused, as above
  }
}

// What comes of a new version that waits, while the page runs: "taken over" (the page is to
// load again from it), "ready" (another page of the site is open, and it waits for the
// next load with none), or null (none waits, or it did not take over).
export async function newVersion() {
  try {
    const workers = navigator.serviceWorker;
    // Asked for as the page started (opening.js), where a worker controls it: a page that
    // none controls has no new version to take over.
    const found = await globalThis.pageStart?.registration;
    if (!found?.waiting || !workers.controller) return null;
    // Chromium leaves the new worker waiting for good if a fetch reaches the old one as it
    // takes over: it is asked once the page has loaded and is quiet, and again for three
    // seconds at most, unless it answers that another page of the site is open.
    await new Promise((quiet) => {
      if (document.readyState === "complete") return setTimeout(quiet, 100);
      addEventListener("load", () => setTimeout(quiet, 100), { once: true });
      setTimeout(quiet, 1000);
    });
    return await new Promise((resolve) => {
      workers.addEventListener("controllerchange", () => resolve("taken over"));
      let asked = 0;
      const ask = () => {
        if (asked++ === 10) return resolve(null);
        const answer = new MessageChannel();
        answer.port1.onmessage = ({ data }) => data === "others open" && resolve("ready");
        found.waiting?.postMessage("take over", [answer.port2]);
        setTimeout(ask, 300);
      };
      ask();
    });
  } catch {
    return null; // refused, as above
  }
}
