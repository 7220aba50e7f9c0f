// A display link opened on a tablet that already shows the display page:
// only the fragment changes, and the tablet must treat it as the link it is.
// Chromium plays the tablet at a shop address (not loopback) against the LAN
// display stand-in; needs a private network namespace, else the file skips.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { chromium } from "playwright-core";
import { startLanStandIn } from "../stand-ins/lan-display/server.mjs";
import { dist } from "./support/browser.mjs";
import { shopAddress } from "./support/shop-address.mjs";
import { waitUntil } from "./support/wait.mjs";

const KEY = "Pq7-_".repeat(8) + "abc";
const NEW_KEY = "Rs8_-".repeat(8) + "xyz";

let shop;
let browser;
before(async () => {
  shop = shopAddress();
  if (shop) browser = await chromium.launch({ executablePath: "/usr/bin/chromium" });
});
after(async () => {
  await browser?.close();
  shop?.remove();
});

test("a display link opened over the pairing screen, then another over the display, each stores its key, leaves the address and opens the stream", async (t) => {
  if (!shop) return t.skip("no private network namespace for a shop address");
  const lan = await startLanStandIn({ dist, host: shop.ip });
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, locale: "fr-FR" });
  try {
    const page = await context.newPage();
    const ecran = `${lan.base}/ecran`;
    await page.goto(ecran);
    await page.getByTestId("lan-pairing").waitFor({ timeout: 15000 });
    assert.equal(await page.evaluate(() => window.isSecureContext), false, "a tablet's page is not a secure context");
    // The page's own address; the driver's copy may lag a replaced entry.
    const address = () => page.evaluate(() => location.href);
    const streamsWith = (key) => lan.requests.filter((r) => r.path === "/events" && r.query.k === key).length;

    // The same address with the key in its fragment: no new page load.
    await page.goto(`${ecran}#k=${KEY}`);
    await page.getByTestId("lan-pairing").waitFor({ state: "detached", timeout: 15000 });
    await waitUntil(() => streamsWith(KEY) === 1 && lan.streamCount() === 1, "the stream opened with the pasted key");
    assert.equal(await address(), ecran);
    assert.equal(await page.evaluate(() => localStorage.getItem("pelzo.display.key")), KEY);
    assert.equal(lan.requests.filter((r) => r.path === "/ecran").length, 1, "the page was not loaded again");

    // A link with another key while the display shows: the old stream ends.
    await page.goto(`${ecran}#k=${NEW_KEY}`);
    await waitUntil(() => streamsWith(NEW_KEY) === 1 && lan.streamCount() === 1, "the stream reopened with the new key");
    assert.equal(await address(), ecran);
    assert.equal(await page.evaluate(() => localStorage.getItem("pelzo.display.key")), NEW_KEY);

    // Neither key stayed in the history: every entry is the bare address.
    for (let back = 0; back < 2; back++) {
      await page.evaluate(() => new Promise((resolve) => {
        addEventListener("popstate", resolve, { once: true });
        history.back();
      }));
      assert.equal(await address(), ecran);
    }
  } finally {
    await context.close();
    await lan.close();
  }
});
