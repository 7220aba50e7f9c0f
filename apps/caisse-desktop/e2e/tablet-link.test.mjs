// The tablet's LAN link in Chromium against the fault-injecting LAN stand-in:
// pairing answers, a stream that drops, a revoked key and retried sends, with
// the page's clock under the test's control.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startLanStandIn } from "../stand-ins/lan-display/server.mjs";
import { waitUntil } from "./support/wait.mjs";

const dist = fileURLToPath(new URL("../dist", import.meta.url));
const FR = JSON.parse(readFileSync(fileURLToPath(new URL("../src/i18n/locales/fr/customerDisplay.json", import.meta.url)), "utf8"));
const KEY = "Zx0-_".repeat(8) + "abc";

let browser;
before(async () => {
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium" });
});
after(async () => {
  await browser?.close();
});

// Counts the answers to /send the page has handled. The page arms a retry
// when it handles a failure, which can be well after the stand-in logged the
// request: a test moves the clock only once that has happened. The count
// goes up before the link's own handler runs, in the same turn.
function countSendAnswers() {
  const fetch = window.fetch;
  window.__sendAnswers = 0;
  window.fetch = function (input, init) {
    const answer = fetch.call(this, input, init);
    if (String(input).endsWith("/send")) {
      const handled = () => window.__sendAnswers++;
      answer.then(handled, handled);
    }
    return answer;
  };
}

const shop = { name: "Vélo Brest", logoUrl: null, settings: { welcomeLine1: null, welcomeLine2: null, thanksMessage: null, reviewUrl: null, reviewCaption: null, offerSelfEntry: true, offerLanguageMenu: true, offerReceiptEmail: true, offerReceiptQr: true } };
let seq = 1_800_000_000_000;
const snapshot = (screen) => ({ v: 1, type: "snapshot", seq: ++seq, snapshot: { shop, money: { currency: "EUR", locale: "fr", legalCountryCode: "FR" }, screen } });
const IDLE = { type: "idle" };
const DONE = {
  type: "done",
  doneId: "sale-T-0042",
  kind: "sale",
  receiptNumber: "T-0042",
  totalTtcCents: 4200,
  changeCents: 0,
  creditNote: null,
  receipt: { offered: ["none", "print"], mode: null, qrUrl: null, email: null, consentOffered: false },
};

// A tablet with its clock paused; `paired` stores the key before the page loads.
async function openTablet({ paired = true } = {}) {
  const lan = await startLanStandIn({ dist });
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, locale: "fr-FR" });
  const page = await context.newPage();
  if (paired) await page.addInitScript((k) => localStorage.getItem("pelzo.display.key") ?? localStorage.setItem("pelzo.display.key", k), KEY);
  await page.addInitScript(countSendAnswers);
  await page.clock.install({ time: new Date("2026-12-26T10:00:00Z") });
  await page.clock.pauseAt(new Date("2026-12-26T10:00:01Z"));
  await page.goto(lan.base + "/ecran");
  const shows = (testId) => page.getByTestId(testId).first().waitFor({ state: "visible", timeout: 15000 });
  const gone = (testId) => page.getByTestId(testId).first().waitFor({ state: "detached", timeout: 15000 });
  const typeCode = async (code) => {
    for (const d of code) await page.getByTestId(`lan-pairing-key-${d}`).click();
  };
  const open = async () => {
    await waitUntil(() => lan.streamCount() === 1, "the page's event stream");
    await waitUntil(() => lan.sent().some((m) => m.type === "hello"), "the page's hello");
  };
  // Every /send the stand-in answered has been handled by the page.
  const settled = () =>
    waitUntil(async () => (await page.evaluate(() => window.__sendAnswers)) === lan.sent().length, "the page to handle the answers to its sends");
  return {
    lan,
    page,
    shows,
    gone,
    typeCode,
    open,
    settled,
    key: () => page.evaluate(() => localStorage.getItem("pelzo.display.key")),
    async close() {
      await context.close();
      await lan.close();
    },
  };
}

test("pairing: five digits cannot confirm, a wrong code and a silent till say so, the right code opens the link", async () => {
  const t = await openTablet({ paired: false });
  try {
    t.lan.script("/pair", 403, 503, { status: 200, json: { secret: KEY } });
    await t.shows("lan-pairing");
    await t.typeCode("12345");
    await t.page.getByTestId("lan-pairing-confirm").click({ force: true });
    assert.equal(t.lan.count("/pair"), 0);
    await t.typeCode("6");
    const status = t.page.getByTestId("lan-pairing-status");
    await t.page.getByTestId("lan-pairing-confirm").click({ force: true });
    await status.filter({ hasText: FR.pair_invalid }).waitFor();
    assert.equal(await t.page.getByTestId("lan-pairing-code").getAttribute("data-code"), "");
    await t.typeCode("123456");
    await t.page.getByTestId("lan-pairing-confirm").click({ force: true });
    await status.filter({ hasText: FR.pair_unreachable }).waitFor();
    await t.typeCode("654321");
    await t.page.getByTestId("lan-pairing-confirm").click({ force: true });
    await t.gone("lan-pairing");
    await t.open();
    assert.deepEqual(t.lan.requests.filter((r) => r.path === "/pair").map((r) => JSON.parse(r.body)), [{ code: "123456" }, { code: "123456" }, { code: "654321" }]);
    const events = t.lan.requests.find((r) => r.path === "/events");
    assert.equal(events.query.k, KEY);
    assert.match(events.query.c, /^[0-9a-f]{24}$/);
    const hello = t.lan.requests.find((r) => r.path === "/send");
    assert.equal(hello.headers["x-display-key"], KEY);
    assert.equal(hello.headers["x-display-client"], events.query.c);
    assert.equal(hello.headers["content-type"], "application/json");
    assert.equal(await t.key(), KEY);
  } finally {
    await t.close();
  }
});

test("a dropped stream: ping, reconnect after 3 to 4 s, the cover after 5 s down, gone with the next snapshot", async () => {
  const t = await openTablet();
  try {
    await t.open();
    t.lan.push(snapshot(IDLE));
    await t.shows("screen-idle");
    t.lan.script("/events", 503);
    t.lan.dropStreams();
    await waitUntil(() => t.lan.count("/ping") === 1, "a ping after the drop");
    await t.page.clock.runFor(2999);
    assert.equal(t.lan.count("/events"), 1);
    await t.page.clock.runFor(1001);
    await waitUntil(() => t.lan.count("/events") === 2, "the reconnection within 4000 ms of the drop");
    await t.page.clock.runFor(999);
    assert.equal(await t.page.getByTestId("lan-reconnecting").count(), 0);
    await t.page.clock.runFor(1);
    await t.shows("lan-reconnecting");
    assert.equal(await t.page.getByTestId("lan-reconnecting").locator("p").innerText(), FR.reconnecting);
    // Restarted blank underneath: no stale screen behind the cover.
    assert.equal(await t.page.getByTestId("screen-idle").count(), 0);
    await waitUntil(() => t.lan.count("/ping") === 2, "a ping after the refused reconnection");
    await t.page.clock.runFor(4000);
    await waitUntil(() => t.lan.streamCount() === 1, "the stream open again");
    t.lan.push(snapshot(IDLE));
    await t.gone("lan-reconnecting");
    await t.shows("screen-idle");
    assert.equal(await t.key(), KEY);
  } finally {
    await t.close();
  }
});

test("a 401 to the ping after a drop forgets the key and shows the pairing screen", async () => {
  const t = await openTablet();
  try {
    await t.open();
    t.lan.script("/ping", 401);
    t.lan.dropStreams();
    await t.shows("lan-pairing");
    assert.equal(await t.key(), null);
    await t.page.clock.runFor(10_000);
    assert.equal(t.lan.count("/events"), 1);
  } finally {
    await t.close();
  }
});

test("a receipt choice under 503 is sent again 1000 ms apart; a presence is not; a success in between keeps the link open", async () => {
  const t = await openTablet();
  try {
    await t.open();
    t.lan.push(snapshot(DONE));
    await t.shows("receipt-print");
    // Two failures, then the second retry gets through.
    t.lan.script("/send:receipt-choice", 503, 503);
    await t.page.getByTestId("receipt-print").click();
    const choices = () => t.lan.sent().filter((m) => m.type === "receipt-choice").length;
    await waitUntil(() => choices() === 1, "the receipt choice");
    await t.settled();
    await t.page.clock.runFor(999);
    assert.equal(choices(), 1);
    await t.page.clock.runFor(1);
    await waitUntil(() => choices() === 2, "the first retry, 1000 ms after the first 503");
    await t.settled();
    await t.page.clock.runFor(1000);
    await waitUntil(() => choices() === 3, "the second retry, 1000 ms after the second 503");
    await t.settled();
    t.lan.script("/send:presence", 503);
    await t.page.clock.runFor(3000);
    await waitUntil(() => t.lan.sent().some((m) => m.type === "presence"), "the presence 5000 ms after the link opened");
    await t.settled();
    await t.page.clock.runFor(2000);
    assert.equal(choices(), 3);
    assert.equal(t.lan.sent().filter((m) => m.type === "presence").length, 1);
    // The retry's success reset the count: one failed presence does not take the link down.
    assert.equal(t.lan.streamCount(), 1);
    assert.equal(t.lan.count("/ping"), 0);
  } finally {
    await t.close();
  }
});
