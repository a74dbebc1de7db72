// A program's WebAssembly module, fetched and compiled once a page. A load that fails says
// why in words a user can act on, and keeps nothing, so that the next try starts afresh; a
// load stopped by the user ends at once, and its fetch with it.
import { Stopped } from "./runner.js";

const modules = new Map();

export class LoadFailed extends Error {
  constructor(name, cause) {
    super(`${name} could not be loaded: ${cause}.`);
  }
}

// Whether `name`'s module is at hand, so that a run of it starts without a wait.
export const loaded = (name) => modules.has(name);

export async function load(name, signal) {
  if (modules.has(name)) return modules.get(name);
  const failed = (cause) => (signal.aborted ? new Stopped() : new LoadFailed(name, cause));
  let response;
  try {
    response = await fetch(`programs/${name}.wasm`, { signal });
  } catch {
    throw failed("the server does not answer");
  }
  if (!response.ok) throw failed(`the server answered ${`${response.status} ${response.statusText}`.trim()}`);
  let bytes;
  try {
    bytes = await response.arrayBuffer();
  } catch {
    throw failed("the connection broke off");
  }
  let module;
  try {
    module = await WebAssembly.compile(bytes);
  } catch {
    throw failed("its file is damaged");
  }
  modules.set(name, module);
  if (signal.aborted) throw new Stopped();
  return module;
}
