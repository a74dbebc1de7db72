// The address is the program on screen: a program chosen writes #name into it, so that it
// opens what the page shows; a #name typed into it, or reached by back or forward, chooses
// that program as a click would, and a # of no program's (an anchor of the page's) leaves
// the program as it was.
import assert from "node:assert/strict";
import { expectFocus } from "./view.mjs";

// (WebKit's WebDriver may give a tap's click after its actions have returned.)
export async function expectAddress(page, program, after) {
  await page.waitFor((hash) => location.hash === hash, `#${program}`, 5000, "").catch(() => {});
  assert.equal(await page.evaluate(() => location.hash), `#${program}`, `the address after ${after}`);
}

// What the program on screen is, and what it has written; run in the page.
const onScreen = () => ({ program: document.querySelector('nav button[aria-pressed="true"]')?.dataset.program,
                          count: window.suite.digest().count, state: window.suite.state });

// `token`: "#" with the name typed after it, or "back" or "forward", and the program that
// must then be chosen, or none (`stays`). The fragment is typed as the browser's address
// bar takes it, a navigation within the page (WebKit's page is in a frame of the test's).
// The browser takes the keys from the terminal to an anchor: the user gives them back.
export async function addressed(page, token, how) {
  const typingPlace = how === "touch" ? "#line" : "the terminal";
  const before = await page.evaluate(onScreen);
  if (token.address === "#") await page.evaluate((name) => location.assign(`#${name}`), token.name);
  else await page.evaluate((way) => history[way](), token.address);
  if (token.stays) {
    await page.waitFor((name) => location.hash === `#${name}`, token.name, 5000, `the address is not ${token.raw}`);
    await new Promise((resolve) => setTimeout(resolve, 300)); // a program chosen would be by now
    assert.deepEqual(await page.evaluate(onScreen), before, `the program after ${token.raw}, which names none`);
    await (how === "touch" ? page.tap("#line") : page.click("#terminal"));
    return;
  }
  assert.notEqual(before.program, token.choose, `the table's ${token.raw} names the program on screen`);
  await page.waitFor((name) => document.querySelector('nav button[aria-pressed="true"]')?.dataset.program === name,
                     token.choose, 5000, `${token.raw} does not choose ${token.choose}`);
  await expectAddress(page, token.choose, token.raw);
  await expectFocus(page, typingPlace, token.raw);
}
