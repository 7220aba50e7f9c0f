// The built page in a plain Chromium: one browser and one loopback site per
// test file, with the stand-ins when the page needs a backend.
import { before, after, beforeEach } from "node:test";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveFolder } from "./http.mjs";
import { DEMO_OWNER, startStandIns } from "./stand-ins.mjs";

export const dist = fileURLToPath(new URL("../../dist", import.meta.url));

export const byTestId = (testId) => `[data-testid="${testId}"]`;

export const launchChromium = () => chromium.launch({ executablePath: "/usr/bin/chromium" });

// Registers the file's hooks and answers the suite they fill in: `site`
// serves `dist` with `files` (an object, or a function making it in `before`)
// and `headers` as serveFolder takes them; `standIns` (reset before each test)
// unless `standIns: false`. A test that restarts the stand-ins assigns the new
// ones to `standIns`, so that they are the ones closed.
export function chromiumSuite({ files = {}, headers, standIns = true } = {}) {
  const suite = {
    browser: null,
    site: null,
    standIns: null,
    // A fresh profile (its own storage) on `path` of the site: `prepare(context)`
    // runs before the page opens, `ready` is a selector to wait for.
    async open(path, { ready, prepare, viewport } = {}) {
      const context = await suite.browser.newContext(viewport ? { viewport } : {});
      if (prepare) await prepare(context);
      const page = await context.newPage();
      await page.goto(`${suite.site.base}${path}`);
      if (ready) await page.waitForSelector(ready);
      return { page, context, close: () => context.close() };
    },
  };
  before(async () => {
    if (standIns) suite.standIns = await startStandIns();
    suite.site = await serveFolder(dist, typeof files === "function" ? await files() : files, headers ? { headers } : {});
    suite.browser = await launchChromium();
  });
  after(async () => {
    await suite.browser?.close();
    await suite.site?.close();
    await suite.standIns?.close();
  });
  if (standIns) {
    beforeEach(async () => {
      await suite.standIns.reset();
    });
  }
  return suite;
}

// Types `who` into the sign-in form and sends it; with `landing`, waits for
// that test id to show.
export async function signInPage(page, who = DEMO_OWNER, { landing } = {}) {
  await page.fill(byTestId("sign-in-email"), who.email);
  await page.fill(byTestId("sign-in-password"), who.password);
  await page.click(byTestId("sign-in-submit"));
  if (landing) await page.waitForSelector(byTestId(landing));
}

// Leaves the settings for the sales screen; answers whether the leave guard
// asked first (its dialog, or the sales screen, is what the page shows next).
export async function leaveSettingsAsks(page) {
  await page.click(byTestId("nav-sales"));
  await page.waitForSelector(`${byTestId("sales-stand-in")}, ${byTestId("leave-guard")}`);
  return page.isVisible(byTestId("leave-guard"));
}
