// Tablets on the shop's Wi-Fi, end to end: the real desktop host (WebKitWebDriver
// under Xvfb) serves its LAN display, Chromium plays the tablets at the shop
// address 10.77.0.2 (not loopback, so an insecure context like a real tablet).
// Needs a private network namespace: the shop's interface is added here and
// removed at the end; in any other namespace the file skips.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:net";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import jsQR from "jsqr";
import { PNG } from "pngjs";
import { newSession, startDriver, waitFor } from "./webdriver.mjs";
import { DEMO_OWNER, startStandIns } from "./support/stand-ins.mjs";
import { shopAddress } from "./support/shop-address.mjs";

const PORT = 47815;
const locales = fileURLToPath(new URL("../src/i18n/locales", import.meta.url));
const FR = JSON.parse(readFileSync(`${locales}/fr/displaySettings.json`, "utf8"));
const FR_DISPLAY = JSON.parse(readFileSync(`${locales}/fr/customerDisplay.json`, "utf8"));

let shop;
let standIns;
let driver;
let browser;

before(async () => {
  shop = shopAddress();
  if (!shop) return;
  standIns = await startStandIns();
  driver = await startDriver(standIns.hostEnv());
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium" });
});

after(async () => {
  await browser?.close();
  await driver?.stop();
  await standIns?.close();
  shop?.remove();
});

const q = (testId) => `document.querySelector('[data-testid="${testId}"]')`;

async function openTill() {
  const s = await newSession(driver);
  const ui = {
    s,
    shown: (testId) => s.run(`done(!!${q(testId)})`),
    waitShown: (testId, timeout = 10000) => waitFor(() => ui.shown(testId), { timeout }),
    waitGone: (testId, timeout = 10000) => waitFor(async () => !(await ui.shown(testId)), { timeout }),
    text: (testId) => s.run(`done(${q(testId)}?.textContent ?? null)`),
    attr: (testId, name) => s.run(`done(${q(testId)}?.getAttribute(arguments[0]) ?? null)`, name),
    click: (testId) => s.run(`${q(testId)}.click(); done(true);`),
    go: (hash) => s.run(`location.hash = arguments[0]; done(true);`, hash),
    lanSettings: () => s.run(`done(JSON.parse(localStorage.getItem("caisse.customer-display.lan")))`),
    async type(testId, text) {
      const el = await s.post("/element", { using: "css selector", value: `[data-testid="${testId}"]` });
      await s.post(`/element/${Object.values(el)[0]}/value`, { text });
    },
    close: () => s.del().catch(() => undefined),
  };
  await ui.waitShown("sign-in", 20000);
  // A till with no LAN settings yet and tablets off, whatever earlier files left.
  await s
    .run(`localStorage.removeItem("caisse.customer-display.lan"); localStorage.removeItem("caisse.customer-display");
          window.__beforeReload = true; location.reload(); done(true);`)
    .catch(() => undefined);
  await waitFor(() => s.run(`done(!window.__beforeReload && !!${q("sign-in")})`).catch(() => false), { timeout: 20000 });
  await ui.type("sign-in-email", DEMO_OWNER.email);
  await ui.type("sign-in-password", DEMO_OWNER.password);
  await ui.click("sign-in-submit");
  await ui.waitShown("top-bar");
  return ui;
}

async function openTablet(url) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, locale: "fr-FR" });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(url);
  const shows = (testId, timeout = 10000) => page.getByTestId(testId).first().waitFor({ state: "visible", timeout });
  const gone = (testId, timeout = 10000) => page.getByTestId(testId).first().waitFor({ state: "detached", timeout });
  const typeCode = async (code) => {
    for (const d of code) await page.getByTestId(`lan-pairing-key-${d}`).click();
  };
  const key = () => page.evaluate(() => localStorage.getItem("pelzo.display.key"));
  return { context, page, errors, shows, gone, typeCode, key, close: () => context.close() };
}

// Decodes the dialog's QR code as a phone camera would: from its pixels.
async function readQr(src) {
  const page = await browser.newPage();
  try {
    await page.setContent(`<img id="qr" src="${src}" width="300" height="300">`);
    await page.locator("#qr").waitFor();
    const png = PNG.sync.read(await page.locator("#qr").screenshot());
    return jsQR(new Uint8ClampedArray(png.data), png.width, png.height)?.data ?? null;
  } finally {
    await page.close();
  }
}

function occupy(port) {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(port, "0.0.0.0", () => resolve(server));
  });
}

test("tablets pair by code and by QR link, follow the till live, answer it, survive a restart and are sent back to pairing by a new key", async (t) => {
  if (!shop) return t.skip("needs a private network namespace");
  const ui = await openTill();
  const tablets = [];
  try {
    // The port is taken by another program: the section says so and retries on request.
    const blocker = await occupy(PORT);
    await ui.go("#/settings/customer-display");
    await ui.waitShown("other-devices-section");
    await ui.click("other-devices-enabled");
    await ui.waitShown("other-devices-bind-failed");
    assert.equal(await ui.text("other-devices-bind-failed"), FR.devices_bind_failed);
    await new Promise((r) => blocker.close(r));
    await ui.click("other-devices-retry");
    await waitFor(async () => (await ui.attr("other-devices-pair", "disabled")) === null && (await ui.shown("other-devices-pair")));
    assert.equal(await ui.shown("other-devices-firewall"), true);
    assert.equal(await ui.text("other-devices-count"), FR.devices_connected_none);
    const { secret } = await ui.lanSettings();

    // Pairing by the typed code. The tablet waits at its pairing screen before
    // the code shows, so that it pairs before the dialog's first poll.
    const address = `http://${shop.ip}:${PORT}`;
    const a = await openTablet(`${address}/ecran`);
    tablets.push(a);
    await a.shows("lan-pairing");
    assert.equal(await a.page.evaluate(() => window.isSecureContext), false);
    await ui.click("other-devices-pair");
    await ui.waitShown("tablet-pairing-code");
    assert.equal(await ui.text("tablet-pairing-address"), address);
    assert.match(await ui.text("tablet-pairing-countdown"), /^Valable encore [0-9]+:[0-5][0-9]$/);
    const code = await ui.text("tablet-pairing-code");
    assert.match(code, /^[0-9]{6}$/);
    await a.typeCode(code.slice(0, 5));
    assert.equal(await a.page.getByTestId("lan-pairing-confirm").getAttribute("aria-disabled"), "true");
    await a.typeCode(String((Number(code[5]) + 1) % 10));
    await a.page.getByTestId("lan-pairing-confirm").click();
    await a.page.getByTestId("lan-pairing-status").filter({ hasText: FR_DISPLAY.pair_invalid }).waitFor();
    assert.equal(await a.page.getByTestId("lan-pairing-code").getAttribute("data-code"), "");
    await a.typeCode(code);
    await a.page.getByTestId("lan-pairing-confirm").click();
    await a.gone("lan-pairing");
    // The till answers the tablet's hello with its current screen.
    await a.shows("screen-idle");
    assert.equal(await a.key(), secret);
    // The code was used within the dialog's first poll period: it goes all the same.
    await ui.waitShown("tablet-pairing-new-code");
    assert.equal(await ui.shown("tablet-pairing-code"), false);

    // Pairing by the QR link: the key travels in the fragment and leaves the address.
    await ui.click("tablet-pairing-new-code");
    await ui.waitShown("tablet-pairing-code");
    const link = await readQr(await ui.attr("tablet-pairing-qr", "src"));
    assert.equal(link, `${address}/ecran#k=${secret}`);
    const b = await openTablet(link);
    tablets.push(b);
    await b.shows("screen-idle");
    assert.equal(await b.page.evaluate(() => location.href), `${address}/ecran`);
    assert.equal(await b.key(), secret);
    await ui.click("tablet-pairing-done");
    await ui.waitGone("tablet-pairing");
    await waitFor(async () => (await ui.attr("other-devices-count", "data-count")) === "2", { timeout: 15000 });
    assert.equal(await ui.shown("other-devices-firewall"), false);

    // The till's ticket shows live on both tablets; a receipt choice comes back.
    await ui.go("#/");
    await ui.waitShown("sales-stand-in");
    await ui.click("ticket-add-line");
    for (const t of tablets) await t.shows("screen-cart");
    await ui.click("ticket-complete-sale");
    await a.shows("receipt-print");
    await a.page.getByTestId("receipt-print").click();
    await ui.waitShown("receipt-mode");
    assert.equal(await ui.attr("receipt-mode", "data-value"), "print");

    // The till stops serving: after 5 s down the tablets cover the display;
    // when it serves again they come back without pairing again.
    await ui.go("#/settings/customer-display");
    await ui.waitShown("other-devices-enabled");
    await ui.click("other-devices-enabled");
    for (const t of tablets) await t.shows("lan-reconnecting", 15000);
    assert.equal(await a.page.getByTestId("lan-reconnecting").locator("p").innerText(), FR_DISPLAY.reconnecting);
    await ui.click("other-devices-enabled");
    for (const t of tablets) await t.gone("lan-reconnecting", 15000);
    for (const t of tablets) assert.equal(await t.key(), secret);

    // Five wrong codes end the pairing; a new code is refused for a while.
    await ui.click("other-devices-pair");
    await ui.waitShown("tablet-pairing-code");
    const guess = String((Number(await ui.text("tablet-pairing-code")) + 1) % 1_000_000).padStart(6, "0");
    const c = await openTablet(`${address}/ecran`);
    tablets.push(c);
    for (let i = 0; i < 5; i++) {
      await c.typeCode(guess);
      await c.page.getByTestId("lan-pairing-confirm").click();
      await c.page.getByTestId("lan-pairing-status").filter({ hasText: FR_DISPLAY.pair_invalid }).waitFor();
    }
    await ui.waitShown("tablet-pairing-new-code");
    await ui.click("tablet-pairing-new-code");
    await ui.waitShown("tablet-pairing-cooldown");
    assert.equal(await ui.text("tablet-pairing-cooldown"), FR.pair_cooldown);
    await ui.click("tablet-pairing-done");
    await ui.waitGone("tablet-pairing");
    await c.close();
    tablets.pop();

    // Disconnecting every device: a new key, both tablets back to pairing.
    await ui.waitShown("other-devices-disconnect-all");
    await ui.click("other-devices-disconnect-all");
    await ui.waitShown("other-devices-disconnect-dialog");
    await ui.click("other-devices-disconnect-confirm");
    for (const t of tablets) await t.shows("lan-pairing", 15000);
    for (const t of tablets) assert.equal(await t.key(), null);
    assert.notEqual((await ui.lanSettings()).secret, secret);
    for (const t of tablets) assert.deepEqual(t.errors, []);
    await ui.click("other-devices-enabled");
    await ui.waitGone("other-devices-count");
  } finally {
    for (const t of tablets) await t.close();
    await ui.s.invoke("lan_display_stop").catch(() => undefined);
    await ui.close();
  }
});
