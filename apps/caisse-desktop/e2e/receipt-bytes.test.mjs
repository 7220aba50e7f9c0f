// The same Swiss and English receipts laid out in Node, in Chromium and in the
// host's web view: the printed bytes may not depend on the engine's number data.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { build } from "vite";
import { newSession, startDriver } from "./webdriver.mjs";

let bundle;
let inNode;

before(async () => {
  const out = await build({
    configFile: false,
    logLevel: "silent",
    root: fileURLToPath(new URL("../../..", import.meta.url)),
    build: {
      write: false,
      minify: false,
      lib: {
        entry: fileURLToPath(new URL("./support/receipt-fixture.js", import.meta.url)),
        formats: ["iife"],
        name: "ReceiptFixture",
        fileName: "receipt-fixture",
      },
    },
  });
  bundle = (Array.isArray(out) ? out[0] : out).output[0].code;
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
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium" });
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
