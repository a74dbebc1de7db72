// A static file server for the built site on 127.0.0.1, for the page's test and benchmark.
// Options:
// - extra: more paths, mapped to files outside the site;
// - port: a free one unless given, as when a site is served again where it was;
// - link: { bitsPerSecond, latency }: a slow link, where each answer starts `latency` ms
//   after its request and all answers share the rate, in packets of 1460 bytes;
// - faults: a map, which the caller may change at any time, of paths to what goes wrong
//   with them: "missing" (a 404), "cut" (the headers and half the body, then the
//   connection closed), "gone" (the connection closed at once, as by a server gone) or
//   "held" (no answer while it is held);
// - caching: answers as a static host's, which a browser may keep for an hour: with
//   Cache-Control and an ETag, and 304 to a request that names the ETag;
// - policy: a Content-Security-Policy that the site's files come with, as a careful host
//   sends one; a function of the server's address, or text;
// - types: the content types of some endings, as a host gives them (".wasm" as
//   "application/octet-stream", or null for none);
// - gzip: text and modules compressed where the browser takes it, as most hosts do;
// - folder: the site in that folder of the host ("/course/arithmetic/"), with nothing above
//   it; what the browser asks for outside it is answered 404, and kept in `strays`.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { gzipSync } from "node:zlib";
import { extname, join } from "node:path";
import { pause } from "./waits.mjs";

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript",
                ".css": "text/css", ".wasm": "application/wasm", ".svg": "image/svg+xml",
                ".png": "image/png", ".webmanifest": "application/manifest+json",
                ".md": "text/markdown" };

// The frame that engines.mjs shows a WebKit page in, from the page's own origin, where the
// page stays a secure context (service workers, caches): /.frame?src=ADDRESS&width=W&height=H,
// the page loaded at that size. (This page and the course pages below have an icon, so that
// the browser asks the host for no /favicon.ico of theirs.)
const FRAME = `<!doctype html><link rel="icon" href="data:,"><body style="margin:0"><iframe style="border:0;display:block"></iframe>
<script>const asked = new URLSearchParams(location.search), frame = document.querySelector("iframe");
frame.style.width = asked.get("width") + "px"; frame.style.height = asked.get("height") + "px";
frame.src = asked.get("src");</script>`;

// A page of another site's that links to ADDRESS, as a course page does: /.link?to=ADDRESS,
// and &tab=new for a link that opens a new tab.
const LINK = `<!doctype html><html lang="en"><title>A course</title><link rel="icon" href="data:,"><h1>A course</h1>
<p><a>The programs</a></p><script>const asked = new URLSearchParams(location.search), link = document.querySelector("a");
link.href = asked.get("to"); if (asked.get("tab") === "new") link.target = "_blank";</script>`;

// A course page that shows ADDRESS in a frame: /.course?src=ADDRESS, and &sandbox=FLAGS for a
// sandboxed one; or /.course?frame=HTML, a frame's HTML pasted into it as it is.
const COURSE = `<!doctype html><html lang="en"><title>A course</title><link rel="icon" href="data:,"><h1>A course</h1><iframe title="The programs"
width="900" height="640"></iframe><script>const asked = new URLSearchParams(location.search), frame = document.querySelector("iframe");
if (asked.has("frame")) frame.outerHTML = asked.get("frame");
else { if (asked.has("sandbox")) frame.sandbox = asked.get("sandbox"); frame.src = asked.get("src"); }</script>`;

const PACKET = 1460;

// Sends bodies over one link of a rate: each packet waits until the link is free.
function pacedLink({ bitsPerSecond, latency }) {
  let freeAt = 0;
  return async (response, body) => {
    await pause(latency);
    for (let at = 0; at < body.length && !response.destroyed; at += PACKET) {
      const packet = body.subarray(at, at + PACKET);
      freeAt = Math.max(freeAt, performance.now()) + (packet.length * 8 * 1000) / bitsPerSecond;
      await pause(freeAt - performance.now());
      response.write(packet);
    }
    response.end();
  };
}

const sendAtOnce = async (response, body) => response.end(body);

// The server, the page's address, and stop(), which ends it with its open connections.
export function serve(site, { extra = {}, port = 0, link = null, faults = {}, caching = false, policy = null,
                              types = {}, gzip = false, folder = null } = {}) {
  const strays = [];
  const send = link ? pacedLink(link) : sendAtOnce;
  const server = createServer((request, response) => {
    let asked;
    try {
      asked = new URL(request.url, "http://localhost").pathname;
    } catch {
      return response.writeHead(400).end(); // no path at all, as a proxy's CONNECT gives
    }
    if (asked === "/.frame") return response.writeHead(200, { "content-type": "text/html" }).end(FRAME);
    if (asked === "/.link") return response.writeHead(200, { "content-type": "text/html" }).end(LINK);
    if (asked === "/.course") return response.writeHead(200, { "content-type": "text/html" }).end(COURSE);
    if (folder !== null && !asked.startsWith(folder) && !(asked in extra)) {
      strays.push(asked);
      return response.writeHead(404).end();
    }
    const inSite = folder === null ? asked.slice(1) : asked.slice(folder.length);
    const path = extra[asked] ?? join(site, inSite === "" ? "index.html" : inSite);
    answer(request, response, asked, path).catch(() => response.destroy());
  });
  const answer = async (request, response, asked, path) => {
    while (faults[asked] === "held" && !request.socket.destroyed) await pause(20);
    let body;
    try {
      body = readFileSync(path);
    } catch {
      return response.writeHead(404).end();
    }
    if (faults[asked] === "missing") return response.writeHead(404).end();
    if (faults[asked] === "gone") return request.socket.destroy();
    const type = extname(path) in types ? types[extname(path)] : TYPES[extname(path)] ?? "application/octet-stream";
    const headers = {};
    if (gzip && /^(text|application)\/(?!octet)/.test(type ?? "") && /\bgzip\b/.test(request.headers["accept-encoding"] ?? "")) {
      body = gzipSync(body);
      Object.assign(headers, { "content-encoding": "gzip", vary: "accept-encoding" });
    }
    headers["content-length"] = body.length;
    if (type !== null) headers["content-type"] = type;
    if (policy !== null) headers["content-security-policy"] = typeof policy === "function" ? policy(address()) : policy;
    if (caching) {
      const tag = `"${createHash("sha256").update(body).digest("hex").slice(0, 16)}"`;
      Object.assign(headers, { "cache-control": "max-age=3600", etag: tag });
      if (request.headers["if-none-match"] === tag) return response.writeHead(304, { etag: tag }).end();
    }
    response.writeHead(200, headers);
    if (faults[asked] === "cut") {
      response.write(body.subarray(0, body.length >> 1), () => setTimeout(() => response.destroy(), 50));
      return;
    }
    await send(response, body);
  };
  const stop = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  const address = () => `http://127.0.0.1:${server.address().port}/`;
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () =>
    resolve({ server, stop, port: server.address().port, address: address(), strays })));
}
