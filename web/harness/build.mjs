// What the page's tests play against: the site, built as a release is (web/build-site), and
// the native programs, whose output is the page's reference.
import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const root = dirname(dirname(dirname(fileURLToPath(import.meta.url))));
export const site = join(root, "web", "site");
const native = join(root, "build");

// Builds the site and `programs` natively (configuring build/ when it is not there).
export function build(programs) {
  const quiet = { stdio: ["ignore", "ignore", "inherit"] };
  execFileSync(join(root, "web", "build-site"), quiet);
  execFileSync("cmake", ["-S", root, "-B", native], quiet);
  execFileSync("cmake", ["--build", native, "-j2", "--target", ...programs], quiet);
}

export const nativeProgram = (program) => join(native, program);

// The native program's output for `input`, or its first `limit` bytes.
export function nativeOutput(program, input, limit = 1 << 30) {
  try {
    return execFileSync(nativeProgram(program), { input, maxBuffer: limit });
  } catch (error) {
    if (error.code !== "ENOBUFS") throw error;
    return error.stdout;
  }
}
