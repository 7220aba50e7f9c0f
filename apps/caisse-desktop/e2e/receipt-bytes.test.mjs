// The same Swiss and English receipts laid out in Node, in Chromium and in the
// host's web view: the printed bytes may not depend on the engine's number data.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { launchChromium } from "./support/browser.mjs";
import { bundleScript } from "./support/bundle.mjs";
import { newSession, startDriver } from "./webdriver.mjs";

let bundle;
let inNode;

before(async () => {
  bundle = await bundleScript("receipt-fixture.js", "ReceiptFixture");
  inNode = new Function(`${bundle}; return ReceiptFixture.receiptBytes();`)();
  assert.ok(Object.keys(inNode).length >= 90, "every shop, width and receipt kind is laid out");
});

// Names the first receipt whose bytes differ, with where they part.
function assertSameBytes(engine, actual) {
  assert.deepEqual(Object.keys(actual).sort(), Object.keys(inNode).sort());
  for (const [name, hex] of Object.entries(inNode)) {
    if (actual[name] === hex) continue;
    let at = 0;
    while (actual[name][at] === hex[at]) at += 1;
    at -= at % 2;
    assert.fail(`${name}: ${engine} differs from Node at byte ${at / 2}: ${actual[name].slice(at, at + 40)} vs ${hex.slice(at, at + 40)}`);
  }
}

test("Chromium prints the Swiss and English receipts byte for byte as Node", async () => {
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    assertSameBytes("Chromium", await page.evaluate(`${bundle}; ReceiptFixture.receiptBytes()`));
  } finally {
    await browser.close();
  }
});

test(
  "the host's web view prints them byte for byte as Node",
  { skip: process.env.CAISSE_HOST_BINARY ? false : "CAISSE_HOST_BINARY is not set" },
  async () => {
    const driver = await startDriver();
    try {
      const s = await newSession(driver);
      try {
        assertSameBytes("the host", await s.run(`${bundle}; done(ReceiptFixture.receiptBytes());`));
      } finally {
        await s.del();
      }
    } finally {
      await driver.stop();
    }
  },
);
