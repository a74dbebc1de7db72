// Lighthouse (pinned in web/package-lock.json) over the site, in Debian's Chromium: as a phone
// (its mobile profile: 412x823, the processor 4 times slower, a slow 4G link, all emulated)
// or on a desktop. Resolves to each category's score out of 100 and the audits that lost
// points ({ id, title, score, value }).
import { launch } from "chrome-launcher";
import lighthouse from "lighthouse";
import desktop from "lighthouse/core/config/desktop-config.js";

export const CATEGORIES = ["performance", "accessibility", "best-practices", "seo"];

export async function audit(url, formFactor, categories = CATEGORIES) {
  const chrome = await launch({ chromePath: "/usr/bin/chromium",
                                chromeFlags: ["--headless=new", "--no-sandbox", "--disable-gpu"] });
  try {
    const config = formFactor === "desktop" ? desktop : undefined;
    const { lhr } = await lighthouse(url, { port: chrome.port, output: "json", logLevel: "error", onlyCategories: categories },
                                     config);
    const scores = Object.fromEntries(categories.map((id) => [id, Math.round(lhr.categories[id].score * 100)]));
    const counted = new Set(categories.flatMap((id) => lhr.categories[id].auditRefs.filter((ref) => ref.weight > 0)
      .map((ref) => ref.id)));
    const lost = Object.values(lhr.audits)
      .filter((found) => counted.has(found.id) && found.score !== null && found.score < 1)
      .map(({ id, title, score, displayValue }) => ({ id, title, score, value: displayValue ?? "" }));
    return { scores, lost };
  } finally {
    await chrome.kill();
  }
}
