// A program's WebAssembly module, fetched and compiled once a page, as it arrives where the
// server gives its type. A load that fails says why in words a user can act on, and keeps
// nothing, so that the next try starts afresh; a load stopped by the user ends at once,
// and its fetch with it.
import { Stopped } from "./stopped.js";

const modules = new Map();

export class LoadFailed extends Error {
  constructor(name, cause) {
    super(`${name} could not be loaded: ${cause}.`);
  }
}

// Whether `name`'s module is at hand, so that a run of it starts without a wait.
export const loaded = (name) => modules.has(name);

let early = null; // the opening program's load, begun as the page starts: { name, module }

// Begins to load `name`'s module, for the next load() of it to take over: from the fetch
// and compile that opening.js began, if those are of the same module.
export function loadEarly(name) {
  const fetched = globalThis.pageStart?.fetched;
  const begun = fetched?.name === name ? fetched : null;
  early = { name, module: fetchAndCompile(name, new AbortController().signal, begun) };
  early.module.catch(() => {}); // told to the load that takes it over
}

export async function load(name, signal) {
  if (modules.has(name)) return modules.get(name);
  // Only the first load may take the early one over: a later one starts afresh.
  const begun = early?.name === name ? early.module : null;
  early = null;
  const module = await (begun ? unlessStopped(begun, signal) : fetchAndCompile(name, signal));
  modules.set(name, module);
  return module;
}

// `begun`: the module's fetch, and its compile or null, if begun already ({ response,
// module }).
async function fetchAndCompile(name, signal, begun = null) {
  const failed = (cause) => (signal.aborted ? new Stopped() : new LoadFailed(name, cause));
  let response;
  try {
    response = await unlessStopped(begun?.response ?? fetch(`programs/${name}.wasm`, { signal }), signal);
  } catch {
    throw failed("the server does not answer");
  }
  if (!response.ok) throw failed(`the server answered ${`${response.status} ${response.statusText}`.trim()}`);
  try {
    const compiled = begun ? begun.module.then((module) => module ?? compile(response)) : compile(response);
    return await unlessStopped(compiled, signal);
  } catch (error) {
    throw failed(!(error instanceof WebAssembly.CompileError) ? "the connection broke off"
      : refusedByPolicy(error) ? "the site's server does not let WebAssembly run (its Content-Security-Policy)"
        : "its file is damaged");
  }
}

// A compile that the page's policy, or the host's, refused, as the engines word it.
const refusedByPolicy = (error) => /Content.Security.Policy|CSP|unsafe-eval/i.test(error.message);

// (opening.js begins the opening program's compile the same way.)
function compile(response) {
  if (response.headers.get("content-type")?.split(";")[0].trim() === "application/wasm")
    return WebAssembly.compileStreaming(response);
  return response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
}

// `promise`, or Stopped as soon as `signal` is.
function unlessStopped(promise, signal) {
  return new Promise((resolve, reject) => {
    if (signal.aborted) reject(new Stopped());
    signal.addEventListener("abort", () => reject(new Stopped()), { once: true });
    promise.then(resolve, reject);
  });
}
