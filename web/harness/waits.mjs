// The test's own waits, outside the page: a pause, a wait for a check to come true, and for
// the first line a helper process writes.

export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until `check()` is true, or fails after 20 s with `message`. A check that throws, as
// one in a page being loaded again does, is not true.
export async function eventually(check, message) {
  const until = Date.now() + 20000;
  while (!(await check().catch(() => false))) {
    if (Date.now() > until) throw new Error(message);
    await pause(100);
  }
}

// The first line written on `stream`, trimmed; fails after 10 s with `message`.
export function firstLine(stream, message) {
  return new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error(message)), 10000);
    stream.on("data", (data) => {
      text += data;
      if (!text.includes("\n")) return;
      clearTimeout(timer);
      resolve(text.slice(0, text.indexOf("\n")).trim());
    });
  });
}
