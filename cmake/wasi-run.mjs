// Runs a WebAssembly program built for WASI (preview 1) under Node.js, with this process's
// standard streams, arguments and exit status:
//   node cmake/wasi-run.mjs build-wasi/signtest.wasm
// The program sees no file system and no environment. With --scratch first, it gets an
// empty folder of its own as /scratch, removed when it ends (for the console tests).
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

// Node calls its WASI experimental on standard error, which is the program's own.
const emitWarning = process.emitWarning;
process.emitWarning = (warning, ...rest) => {
  const type = typeof rest[0] === "string" ? rest[0] : rest[0]?.type;
  if (type !== "ExperimentalWarning") emitWarning.call(process, warning, ...rest);
};
const { WASI } = await import("node:wasi");

const args = process.argv.slice(2);
const scratch = args[0] === "--scratch" ? mkdtempSync(join(tmpdir(), "wasi-")) : null;
if (scratch) args.shift();
if (args.length === 0) {
  process.stderr.write("usage: node wasi-run.mjs [--scratch] PROGRAM.wasm [ARGUMENT ...]\n");
  process.exit(2);
}
const wasi = new WASI({
  version: "preview1",
  args,
  env: {},
  preopens: scratch ? { "/scratch": scratch } : {},
  returnOnExit: true,
});
try {
  const module = await WebAssembly.compile(readFileSync(args[0]));
  const instance = await WebAssembly.instantiate(module, {
    wasi_snapshot_preview1: wasi.wasiImport,
  });
  process.exitCode = wasi.start(instance);
} finally {
  if (scratch) rmSync(scratch, { recursive: true, force: true });
}
