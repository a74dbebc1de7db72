// The test's own waits, outside the page: a pause, and a wait for a check to come true.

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
