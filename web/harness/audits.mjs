// The built site's words and the web's own auditors over it, in what does not hang on timing:
// the site's README as the build writes it; html-validate's recommended rules on the page (the doctype's letter case aside), and Lighthouse's
// accessibility, best practices and SEO, as a phone and on a desktop, over the site served
// with gzip, each at 100 but for what is known below. (Lighthouse's performance score, which
// hangs on this machine's speed, is bench/page.mjs's.)
//
//   node --test web/harness/audits.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { HtmlValidate } from "html-validate";
import { root, site } from "./build.mjs";
import { audit } from "./lighthouse.mjs";
import { serve } from "./serve.mjs";

// The audits that lose points knowingly, and why.
const KNOWN = {
  // On a desktop the page's body is an application to a screen reader (opening.js): the
  // one role that keeps Orca in Firefox in focus mode from the page's load, which ARIA's
  // rules for HTML allow no body.
  "aria-allowed-role": "desktop",
};

// The site's README is the page's own, with the policy that the page carries given as the
// header to send, and nothing left for the build to fill.
test("the site's README, word for word", () => {
  const page = readFileSync(join(site, "index.html"), "utf8");
  const policy = page.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/)?.[1];
  assert.ok(policy && !policy.includes("@"), `the page's policy: ${policy}`);
  const source = readFileSync(join(root, "web", "page", "README.md"), "utf8");
  assert.equal(readFileSync(join(site, "README.md"), "utf8"), source.replaceAll("@POLICY@", policy));
});

test("html-validate's recommended rules", async () => {
  const validator = new HtmlValidate({ extends: ["html-validate:recommended"], rules: { "doctype-style": "off" } });
  const report = await validator.validateFile(join(site, "index.html"));
  const found = report.results.flatMap(({ messages }) => messages.map(({ ruleId, message, line }) => `${line}: ${ruleId}: ${message}`));
  assert.deepEqual(found, []);
});

test("Lighthouse's accessibility, best practices and SEO", async (t) => {
  const { stop, address } = await serve(site, { gzip: true, caching: true });
  try {
    for (const formFactor of ["mobile", "desktop"]) {
      await t.test(formFactor, async () => {
        const { lost } = await audit(address, formFactor, ["accessibility", "best-practices", "seo"]);
        const unknown = lost.filter(({ id }) => KNOWN[id] !== formFactor).map(({ id, title, value }) => `${id}: ${title} ${value}`);
        assert.deepEqual(unknown, []);
      });
    }
  } finally {
    await stop();
  }
});
