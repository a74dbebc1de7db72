// The page's own policy is never broken, whatever the user does (select, resize, zoom, focus,
// touch, copy, print): every Content-Security-Policy violation from a line's start to its end
// is kept, and there must be none.
import assert from "node:assert/strict";

// Run in the page, as the line begins.
export function watchViolations() {
  const found = (window.violationsSeen = []);
  document.addEventListener("securitypolicyviolation", (event) => {
    found.push(`${event.effectiveDirective} on ${event.target?.nodeName?.toLowerCase() ?? "?"}` +
               `${event.target?.className ? `.${String(event.target.className).split(" ").join(".")}` : ""}`);
  });
}

export async function checkNoViolations(page) {
  const found = await page.evaluate(() => window.violationsSeen);
  assert.deepEqual(found, [], `${found.length} violations of the page's policy, ${[...new Set(found)].join(", ")}`);
}
