// A static file server for the built site on 127.0.0.1, for the page's test and benchmark.
// `extra` maps more paths to files outside the site; `port` is a free one unless given,
// as when a site is served again where it was.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join } from "node:path";

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript",
                ".css": "text/css", ".wasm": "application/wasm", ".svg": "image/svg+xml",
                ".png": "image/png", ".webmanifest": "application/manifest+json",
                ".md": "text/markdown" };

// The frame that engines.mjs shows a WebKit page in, from the page's own origin, where the
// page stays a secure context (service workers, caches): /.frame?src=ADDRESS.
const FRAME = `<!doctype html><body style="margin:0"><iframe style="border:0;display:block"></iframe>
<script>document.querySelector("iframe").src = new URLSearchParams(location.search).get("src");</script>`;

// The server, the page's address, and stop(), which ends it with its open connections.
export function serve(site, extra = {}, port = 0) {
  const server = createServer((request, response) => {
    let asked;
    try {
      asked = new URL(request.url, "http://localhost").pathname;
    } catch {
      return response.writeHead(400).end(); // no path at all, as a proxy's CONNECT gives
    }
    if (asked === "/.frame") return response.writeHead(200, { "content-type": "text/html" }).end(FRAME);
    const path = extra[asked] ?? join(site, asked === "/" ? "index.html" : asked.slice(1));
    try {
      const body = readFileSync(path);
      response.writeHead(200, { "content-type": TYPES[extname(path)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  const stop = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () =>
    resolve({ server, stop, port: server.address().port, address: `http://127.0.0.1:${server.address().port}/` })));
}
