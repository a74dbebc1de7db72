// Runs a WebAssembly program built for WASI (preview 1) under Node.js, with this process's
// standard streams, arguments and exit status:
//   node cmake/wasi-run.mjs build-wasi/signtest.wasm
// The program sees no file system and no environment. With --scratch FOLDER first, it
// sees FOLDER as /scratch (the console tests make their files there).
import { readFileSync } from "node:fs";

// Node calls its WASI experimental on standard error, which is the program's own.
const emitWarning = process.emitWarning;
process.emitWarning = (warning, ...rest) => {
  const type = typeof rest[0] === "string" ? rest[0] : rest[0]?.type;
  if (type !== "ExperimentalWarning") emitWarning.call(process, warning, ...rest);
};
const { WASI } = await import("node:wasi");

const args = process.argv.slice(2);
const preopens = args[0] === "--scratch" ? { "/scratch": args.splice(0, 2)[1] } : {};
if (args.length === 0) {
  process.stderr.write("usage: node wasi-run.mjs [--scratch FOLDER] PROGRAM.wasm [ARGUMENT ...]\n");
  process.exit(2);
}
const wasi = new WASI({ version: "preview1", args, env: {}, preopens, returnOnExit: true });
const module = await WebAssembly.compile(readFileSync(args[0]));
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
// Nothing more after the program: under load, Node 20 has been seen to crash on a value
// made before start() and used after it.
process.exitCode = wasi.start(instance);
