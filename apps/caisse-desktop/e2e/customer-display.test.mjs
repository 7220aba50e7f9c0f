// The customer-display page in a plain Chromium, on the built files served
// from loopback with the host's font and image policy: a feeder page on the
// browser channel plays the till, sends snapshots and records what the
// display answers.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import jsQR from "jsqr";
import { PNG } from "pngjs";
import { serveFolder } from "./support/http.mjs";

const dist = fileURLToPath(new URL("../dist", import.meta.url));
const locales = fileURLToPath(new URL("../src/i18n/locales", import.meta.url));
const LANGUAGES = ["fr", "en", "de", "es", "it", "nl", "pl", "pt"];
const texts = Object.fromEntries(LANGUAGES.map((l) => [l, JSON.parse(readFileSync(`${locales}/${l}/customerDisplay.json`, "utf8"))]));
const FR = texts.fr;

// The host's policy for fonts, images and styles; no data: font can load.
const POLICY = "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self'; script-src 'self'";

const FEEDER_JS = `
window.heard = [];
const channel = new BroadcastChannel("pelzo-customer-display");
channel.onmessage = (e) => window.heard.push(e.data);
window.send = (m) => channel.postMessage(m);
`;

let browser;
let site;
const violations = [];

before(async () => {
  assert.ok(existsSync(`${dist}/display-assets.json`), "the interface is built");
  site = await serveFolder(
    dist,
    {
      "/feeder.html": '<!doctype html><meta charset="utf-8"><title>feeder</title><link rel="icon" href="data:,"><script src="/feeder.js"></script>',
      "/feeder.js": FEEDER_JS,
      "/ecran": readFileSync(`${dist}/customer-display.html`, "utf8"),
    },
    { headers: (path) => (path.startsWith("/customer-display.html") || path === "/ecran" ? { "Content-Security-Policy": POLICY } : {}) },
  );
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium" });
});

after(async () => {
  await browser?.close();
  await site?.close();
});

const shop = (settings = {}) => ({
  name: "Vélo Brest",
  logoUrl: null,
  settings: {
    welcomeLine1: null,
    welcomeLine2: null,
    thanksMessage: null,
    reviewUrl: null,
    reviewCaption: null,
    offerSelfEntry: true,
    offerLanguageMenu: true,
    offerReceiptEmail: true,
    offerReceiptQr: true,
    ...settings,
  },
});
const money = (locale = "fr") => ({ currency: "EUR", locale, legalCountryCode: "FR" });
let seq = 1_800_000_000_000;
const snapshot = (screen, { locale = "fr", settings } = {}) => ({ v: 1, type: "snapshot", seq: ++seq, snapshot: { shop: shop(settings), money: money(locale), screen } });
const line = (i, patch = {}) => ({
  key: `line-${i}`,
  label: `Article ${i}`,
  role: "article",
  quantity: 1,
  unitTtcCents: 1000,
  grossTtcCents: 1000,
  reductionCents: 0,
  netTtcCents: 1000,
  ...patch,
});
const totals = (total) => ({ reductions: [], ecoPartCents: 0, subtotalCents: total, totalTtcCents: total });
const cart = (n) => ({ type: "cart", kind: "sale", lines: Array.from({ length: n }, (_, i) => line(i)), totals: totals(n * 1000) });

async function waitFor(fn, timeout = 5000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error("timed out waiting");
    await new Promise((r) => setTimeout(r, 25));
  }
}

// One browser context: the feeder page and the display page beside it.
async function openDisplay({ path = "/customer-display.html", query = "", clock = true, init, hello = true } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const feeder = await context.newPage();
  await feeder.goto(site.base + "/feeder.html");
  const page = await context.newPage();
  page.on("console", (m) => m.type() === "error" && violations.push(`console: ${m.text()}`));
  page.on("pageerror", (e) => violations.push(`page error: ${e.message}`));
  page.on("response", (r) => r.status() >= 400 && violations.push(`${r.status()} ${r.url()}`));
  if (init) await page.addInitScript(init);
  // Time stands still unless a test moves it.
  if (clock) {
    await page.clock.install({ time: new Date("2026-12-26T10:00:00Z") });
    await page.clock.pauseAt(new Date("2026-12-26T10:00:01Z"));
  }
  await page.goto(site.base + path + query);
  const heard = () => feeder.evaluate(() => window.heard);
  const clear = () => feeder.evaluate(() => (window.heard = []));
  const send = async (message) => {
    await feeder.evaluate((m) => window.send(m), message);
  };
  const text = (testId) => page.getByTestId(testId).innerText();
  const shows = (testId) =>
    page
      .getByTestId(testId)
      .waitFor({ state: "visible", timeout: 5000 })
      .catch(async (e) => {
        throw new Error(`${testId} not shown; the page reads: ${(await page.locator("body").innerText()).slice(0, 300)}`, { cause: e });
      });
  // Text of an element, once it reads exactly this.
  const reads = (testId, text) =>
    page.locator(`[data-testid="${testId}"]`, { hasText: new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`) }).waitFor({ timeout: 5000 });
  const next = async (type) => (await waitFor(async () => (await heard()).find((m) => m.type === type))) ;
  // The page listens once it has said hello.
  if (hello) await waitFor(async () => (await heard()).some((m) => m.type === "hello"));
  return { context, feeder, page, heard, clear, send, text, shows, reads, next, close: () => context.close() };
}

test("says hello at start, presence every 5000 ms and bye when the page goes", async () => {
  const d = await openDisplay();
  try {
    await d.next("hello");
    assert.deepEqual(await d.heard(), [{ v: 1, type: "hello" }]);
    await d.page.clock.runFor(4999);
    assert.deepEqual(await d.heard(), [{ v: 1, type: "hello" }]);
    await d.page.clock.runFor(1);
    await d.next("presence");
    await d.page.clock.runFor(10000);
    await waitFor(async () => (await d.heard()).length === 4);
    assert.deepEqual(await d.heard(), [{ v: 1, type: "hello" }, { v: 1, type: "presence" }, { v: 1, type: "presence" }, { v: 1, type: "presence" }]);
    await d.page.goto("about:blank");
    await d.next("bye");
    assert.deepEqual((await d.heard()).at(-1), { v: 1, type: "bye" });
  } finally {
    await d.close();
  }
});

test("idle, cart and payment screens follow the snapshots, and bad ones fall back to idle", async () => {
  const d = await openDisplay();
  try {
    await d.shows("screen-blank");
    assert.equal(await d.page.title(), "Pelzo Caisse");
    await d.send(snapshot({ type: "idle" }, { settings: { welcomeLine2: "Ouvert le dimanche" } }));
    await d.shows("screen-idle");
    assert.equal(await d.text("idle-shop-name"), "Vélo Brest");
    assert.equal(await d.text("welcome-line-1"), FR.welcome);
    assert.equal(await d.text("welcome-line-2"), "Ouvert le dimanche");
    assert.equal(await d.text("shop-monogram"), "VB");

    await d.send(snapshot(cart(1)));
    await d.shows("screen-cart");
    assert.equal(await d.text("frame-heading"), FR.heading_sale);
    await d.send(snapshot({ ...cart(2), lines: [line(0), line(1, { quantity: 3, unitTtcCents: 500, grossTtcCents: 1500, reductionCents: 225, netTtcCents: 1275 })] }));
    await d.page.locator('[data-testid="line-line-1"][data-newest="true"]').waitFor();
    assert.match(await d.page.getByTestId("line-line-1").innerText(), /3 × 5,00\s€[\s\S]*−15\s%[\s\S]*12,75\s€/);

    const stale = { ...snapshot(cart(5)), seq: seq - 10 };
    await d.send(stale);
    await d.send(snapshot({ type: "payment", ...cart(2), type: "payment", dueCents: 2000, paidCents: 500, remainingCents: 1500, changeCents: 300, receivedCents: 800, terminalPending: true, terminalPendingCents: 1500, payments: [{ key: "pay-0", method: "cash", amountCents: 800, cardLast4: null }] }));
    await d.shows("screen-payment");
    assert.equal(await d.page.getByTestId("ticket-lines").locator("li").count(), 2, "the stale snapshot was ignored");
    assert.equal(await d.text("big-figure-label"), FR.present_card);
    assert.match(await d.text("big-figure-amount"), /^15,00\s€$/);
    assert.match(await d.text("pending-row"), new RegExp(`${FR.method_card} · ${FR.pending}`));

    for (const bad of [
      () => snapshot({ type: "hologram" }),
      () => snapshot({ ...cart(1), lines: [{ key: "line-0" }] }),
      () => ({ v: 2, type: "snapshot", seq: ++seq, snapshot: {} }),
    ]) {
      await d.send(snapshot(cart(1)));
      await d.shows("screen-cart");
      await d.send(bad());
      await d.shows("screen-idle");
      assert.equal(await d.text("idle-shop-name"), "Vélo Brest");
    }
    // A logo that does not load gives way to the monogram.
    const withLogo = (logoUrl) => {
      const m = snapshot(cart(1));
      m.snapshot.shop.logoUrl = logoUrl;
      return m;
    };
    await d.send(withLogo("/favicon.svg"));
    await d.page.locator('img[data-testid="shop-logo"]').waitFor();
    assert.equal(await d.page.getByTestId("shop-logo").getAttribute("alt"), FR.logo_alt);
    await d.send(withLogo("data:image/png;base64,AAAA"));
    assert.equal(await d.text("shop-monogram"), "VB");
    const nameless = snapshot({ type: "idle" });
    nameless.snapshot.shop.name = "";
    await d.send(nameless);
    await d.shows("screen-blank");
  } finally {
    await d.close();
  }
});

test("every language: from the shop's locale, from the picker, forgotten after the ticket", async () => {
  const d = await openDisplay();
  try {
    for (const l of LANGUAGES) {
      await d.send(snapshot({ type: "idle" }, { locale: l }));
      await d.reads("welcome-line-1", texts[l].welcome);
      assert.equal(await d.page.evaluate(() => document.documentElement.lang), l);
      await d.send(snapshot(cart(1), { locale: l }));
      await d.reads("frame-heading", texts[l].heading_sale);
      await d.send(snapshot({ type: "card-wait", requestId: "card-wait-1", purpose: "caution_hold", amountCents: 30000 }, { locale: l }));
      await d.reads("card-wait-note", texts[l].caution_hold_note);
    }
    await d.send(snapshot(cart(1)));
    await d.page.getByTestId("language-picker").click();
    assert.equal(await d.page.getByTestId("language-list").locator("img").count(), 8);
    await d.page.keyboard.press("Escape");
    await d.page.getByTestId("language-list").waitFor({ state: "detached" });
    await d.page.getByTestId("language-picker").click();
    await d.page.getByTestId("language-pl").click();
    await d.reads("frame-heading", texts.pl.heading_sale);
    await d.send(snapshot(cart(2)));
    assert.equal(await d.text("frame-heading"), texts.pl.heading_sale);
    await d.send(snapshot({ type: "idle" }));
    await d.reads("welcome-line-1", FR.welcome);
  } finally {
    await d.close();
  }
});

const done = (receipt, patch = {}) => ({
  type: "done",
  doneId: "sale-T-0042",
  kind: "sale",
  receiptNumber: "T-0042",
  totalTtcCents: 4200,
  changeCents: 0,
  creditNote: null,
  receipt: { offered: ["none", "print", "email", "qr"], mode: null, qrUrl: null, email: null, consentOffered: true, ...receipt },
  ...patch,
});

test("done screen: receipt choice, e-mail form with its checks, QR code that scans, thanks", async () => {
  const d = await openDisplay();
  try {
    await d.send(snapshot(done({})));
    await d.shows("receipt-choice");
    await d.page.getByTestId("receipt-print").click();
    await d.next("receipt-choice");
    assert.deepEqual((await d.heard()).filter((m) => m.type.startsWith("receipt")), [{ v: 1, type: "receipt-choice", doneId: "sale-T-0042", mode: "print" }]);
    assert.equal(await d.text("waiting-title"), FR.one_moment);

    // A new done screen starts afresh.
    await d.send(snapshot(done({}, { doneId: "sale-T-0043", receiptNumber: "T-0043" })));
    await d.shows("receipt-choice");
    await d.clear();
    await d.page.getByTestId("receipt-email").click();
    await d.shows("receipt-email-form");
    for (const k of "marie") await d.page.getByTestId(`key-${k}`).click();
    await d.page.getByTestId("key-at").click();
    await d.page.getByTestId("key-at").click();
    await d.page.keyboard.type("exemple");
    await d.page.getByTestId("receipt-email-submit").click();
    assert.equal(await d.text("receipt-email-error"), FR.email_invalid);
    await d.page.getByTestId("key-dot").click();
    assert.notEqual(await d.text("receipt-email-error"), FR.email_invalid);
    await d.page.keyboard.type("fr");
    await d.page.getByTestId("receipt-email-consent").click();
    await d.page.keyboard.press("Enter");
    const email = await d.next("receipt-email");
    assert.deepEqual(email, { v: 1, type: "receipt-email", doneId: "sale-T-0043", email: "marie@exemple.fr", marketingOptIn: true });
    const active = (await d.heard()).filter((m) => m.type === "receipt-active");
    assert.ok(active.length > 0 && active.every((m) => m.doneId === "sale-T-0043"));
    await d.shows("receipt-checking");

    await d.send(snapshot(done({ mode: "email", email: { address: "marie@exemple.fr", state: "sent" } }, { doneId: "sale-T-0043", receiptNumber: "T-0043" })));
    await d.shows("receipt-sent");

    const url = "https://recu.example.fr/r/8f2c1a9e";
    await d.send(snapshot(done({ mode: "qr", qrUrl: url }, { doneId: "sale-T-0044", receiptNumber: "T-0044" })));
    await d.shows("receipt-qr");
    await d.page.locator('img[data-testid="receipt-qr-code"]').waitFor();
    const png = PNG.sync.read(await d.page.getByTestId("receipt-qr-code").screenshot());
    assert.equal(jsQR(new Uint8ClampedArray(png.data), png.width, png.height)?.data, url);
    await d.page.getByTestId("receipt-qr-done").click();
    await d.shows("done-thanks");
    assert.equal(await d.text("thanks-text"), FR.thanks);
    assert.equal(await d.text("thanks-receipt-number"), "Ticket n° T-0044");
    assert.equal(await d.page.getByTestId("frame-heading").count(), 0);
  } finally {
    await d.close();
  }
});

const selfEntry = (patch = {}) => ({ type: "self-entry", entryId: "self-entry-1b2c", waiting: false, phoneCountry: "FR", ...patch });

test("self entry: on-screen keys with automatic capitals, e-mail and phone, submit and edit again", async () => {
  const d = await openDisplay();
  try {
    await d.send(snapshot(selfEntry()));
    await d.shows("screen-self-entry");
    const first = await d.next("self-entry-draft");
    assert.deepEqual(first.draft, { firstName: "", lastName: "", email: "", phoneCountry: "FR", phoneNational: "", marketingOptIn: false, field: "firstName" });
    for (const k of "jean-marie") await d.page.getByTestId(k === "-" ? "key-hyphen" : `key-${k}`).click();
    await d.page.getByTestId("key-space").click();
    await d.page.getByTestId("key-space").click();
    assert.equal(await d.text("value-firstName"), "Jean-Marie ");
    await d.page.getByTestId("self-entry-erase").click();
    await d.page.getByTestId("self-entry-next").click();
    await d.page.keyboard.type("d'arc");
    await d.page.getByTestId("self-entry-next").click();
    await d.page.keyboard.type("jm@");
    await d.page.getByTestId("self-entry-next").click();
    assert.equal(await d.text("self-entry-message"), FR.email_invalid);
    await d.shows("email-keyboard");
    await d.page.getByTestId("provider-orange.fr").click();
    assert.equal(await d.text("self-entry-message"), FR.self_entry_note);
    await d.page.getByTestId("self-entry-next").click();
    await d.page.getByTestId("phone-country").click();
    await d.page.getByTestId("phone-country-BE").click();
    for (const k of "0470123456") await d.page.getByTestId(`key-${k}`).click();
    assert.equal(await d.text("value-phone"), "0470 12 34 56");
    await d.page.getByTestId("self-entry-next").click();
    const submit = await d.next("self-entry-submit");
    assert.deepEqual(submit, {
      v: 1,
      type: "self-entry-submit",
      entryId: "self-entry-1b2c",
      draft: { firstName: "Jean-Marie", lastName: "D'Arc", email: "jm@orange.fr", phoneCountry: "BE", phoneNational: "0470 12 34 56", marketingOptIn: false, field: "phone" },
    });
    await d.shows("self-entry-waiting");
    assert.match(await d.text("waiting-recap"), /Jean-Marie D'Arc\s+jm@orange\.fr\s+\+32 470 12 34 56/);
    await d.clear();
    await d.page.getByTestId("waiting-edit").click();
    await d.page.getByTestId("tile-firstName").click();
    await d.next("self-entry-active");
    assert.equal((await d.heard()).filter((m) => m.type === "self-entry-draft").length, 0);
    await d.page.getByTestId("self-entry-cancel").click();
    assert.deepEqual(await d.next("self-entry-cancel"), { v: 1, type: "self-entry-cancel", entryId: "self-entry-1b2c" });

    // Nothing typed: the empty error, then only a phone goes through.
    await d.send(snapshot(selfEntry({ entryId: "self-entry-2" })));
    await d.page.getByTestId("value-firstName").filter({ hasText: /^$/ }).waitFor();
    await d.page.getByTestId("tile-phone").click();
    await d.page.getByTestId("self-entry-next").click();
    assert.equal(await d.text("self-entry-message"), FR.self_entry_empty);
    for (const k of "0612345678") await d.page.keyboard.press(k);
    await d.page.keyboard.press("Enter");
    await waitFor(async () => (await d.heard()).some((m) => m.type === "self-entry-submit" && m.entryId === "self-entry-2"));
  } finally {
    await d.close();
  }
});

const signature = (patch = {}) => ({
  type: "signature",
  requestId: "signature-9d1e",
  kind: "bike_handover",
  locale: "en",
  title: "Handover of your bike",
  summary: ["Bike: Gravel 700", "Frame number: WTU123", "Accessories: lights, lock"],
  consentText: "I have read and accept the document above.",
  signerName: "Ann Lee",
  waiting: false,
  ...patch,
});

// The wire form read back independently of the page's own code.
function decodeStroke(text) {
  const A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const nums = [];
  let v = 0, s = 1;
  for (const c of text) {
    const i = A.indexOf(c);
    assert.ok(i >= 0);
    v += (i & 31) * s;
    s *= 32;
    if (i < 32) nums.push(v), (v = 0), (s = 1);
  }
  const unz = (u) => (u % 2 ? -(u + 1) / 2 : u / 2);
  const pts = [];
  for (let i = 0; i < nums.length; i += 2) {
    const p = i === 0 ? { x: nums[0], y: nums[1] } : { x: pts.at(-1).x + unz(nums[i]), y: pts.at(-1).y + unz(nums[i + 1]) };
    pts.push(p);
  }
  return pts;
}

async function stroke(page, from, to, steps = 20) {
  const box = await page.getByTestId("signature-pad").boundingBox();
  await page.mouse.move(box.x + box.width * from[0], box.y + box.height * from[1]);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * to[0], box.y + box.height * to[1], { steps });
  await page.mouse.up();
  return box;
}

test("signature: drawn with the pointer in the document's language, throttled activity, consent, wire form", async () => {
  const d = await openDisplay();
  try {
    await d.send(snapshot(signature()));
    await d.shows("screen-signature");
    assert.equal(await d.text("signature-act-title"), texts.en.sign_title_bike_handover);
    assert.equal(await d.text("signature-signer"), "Signature of Ann Lee");
    // Painted pixels of the pad: the guide line alone, then ink, then the guide again once cleared.
    const painted = () =>
      d.page.getByTestId("signature-pad").evaluate((c) => {
        const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 3; i < data.length; i += 4) if (data[i] > 0) n++;
        return n;
      });
    const guide = await painted();
    await stroke(d.page, [0.3, 0.2], [0.5, 0.3]);
    assert.ok((await painted()) > guide);
    await d.page.getByTestId("signature-clear").click();
    assert.equal(await painted(), guide);
    assert.ok(await d.page.getByTestId("signature-clear").isDisabled());
    await d.page.clock.runFor(5000);
    await d.clear();
    await stroke(d.page, [0.1, 0.5], [0.12, 0.52], 3);
    await d.page.getByTestId("signature-submit").click();
    assert.equal(await d.text("signature-problem"), texts.en.sign_need_ink);
    assert.equal(await d.text("signature-signer"), texts.en.sign_too_short);
    await d.page.clock.runFor(3000);
    const pad = await stroke(d.page, [0.2, 0.3], [0.8, 0.6]);
    await d.page.clock.runFor(3000);
    await stroke(d.page, [0.2, 0.7], [0.6, 0.4]);
    await waitFor(async () => (await d.heard()).filter((m) => m.type === "signature-active").length === 2);
    await d.page.getByTestId("signature-submit").click();
    assert.equal(await d.text("signature-problem"), texts.en.sign_need_consent);
    await d.page.getByTestId("signature-consent").click();
    await d.page.getByTestId("signature-submit").click();
    const sent = await d.next("signature-submit");
    assert.deepEqual(Object.keys(sent).sort(), ["method", "requestId", "signature", "type", "v"]);
    assert.equal(sent.method, "drawn");
    assert.equal(sent.signature.strokes.length, 3);
    assert.ok(Math.abs(sent.signature.aspect - pad.width / pad.height) < 0.01, String(sent.signature.aspect));
    const strokes = sent.signature.strokes.map(decodeStroke);
    assert.ok(strokes.flat().every((p) => p.x >= 0 && p.x <= 1023 && p.y >= 0 && p.y <= 1023));
    const [start, end] = [strokes[1][0], strokes[1].at(-1)];
    assert.ok(Math.abs(start.x - 0.2 * 1023) <= 3 && Math.abs(start.y - 0.3 * 1023) <= 3, JSON.stringify(start));
    assert.ok(Math.abs(end.x - 0.8 * 1023) <= 3 && Math.abs(end.y - 0.6 * 1023) <= 3, JSON.stringify(end));
    assert.match(await d.text("waiting-recap"), /Ann Lee/);

    // A name the face cannot draw leaves only drawing; cancel asks first.
    await d.send(snapshot(signature({ requestId: "signature-2", signerName: "Σοφία", locale: "fr" })));
    await d.shows("signature-typed-reason");
    assert.equal(await d.text("signature-typed-reason"), FR.sign_typed_unsupported);
    await d.page.getByTestId("signature-method-typed").click({ force: true });
    assert.equal(await d.page.getByTestId("signature-pad").getAttribute("data-mode"), "drawn");
    await d.page.getByTestId("signature-cancel").click();
    await d.shows("signature-cancel-question");
    await d.page.getByTestId("signature-cancel-yes").click();
    assert.deepEqual(await d.next("signature-cancel"), { v: 1, type: "signature-cancel", requestId: "signature-2" });

    // Typed: the handwriting face loads from the page's own files.
    await d.send(snapshot(signature({ requestId: "signature-3", guardianName: "Zoë Łukasiewicz" })));
    await d.page.getByTestId("signature-method-typed").click();
    await d.page.getByTestId("signature-consent").click();
    await d.page.getByTestId("signature-submit").click();
    const typed = await waitFor(async () => (await d.heard()).find((m) => m.type === "signature-submit" && m.requestId === "signature-3"));
    assert.deepEqual(typed, { v: 1, type: "signature-submit", requestId: "signature-3", method: "typed" });
  } finally {
    await d.close();
  }
});

test("identify screen for one or two digits, closing itself after 4000 ms; three digits start the display", async () => {
  const closing = () => {
    window.__closed = 0;
    window.close = () => (window.__closed += 1);
  };
  const d = await openDisplay({ query: "?identify=7&label=Caisse%202", init: closing, hello: false });
  try {
    assert.equal(await d.text("identify-number"), "7");
    assert.equal(await d.text("identify-label"), "Caisse 2");
    await d.page.clock.runFor(3999);
    assert.equal(await d.page.evaluate(() => window.__closed), 0);
    await d.page.clock.runFor(1);
    assert.equal(await d.page.evaluate(() => window.__closed), 1);
  } finally {
    await d.close();
  }
  const other = await openDisplay({ query: "?identify=123" });
  try {
    await other.shows("screen-blank");
    await other.next("hello");
  } finally {
    await other.close();
  }
});

test("without a browser channel the page stays blank and throws nothing", async () => {
  const before = violations.length;
  const d = await openDisplay({ init: () => delete window.BroadcastChannel, hello: false });
  try {
    await d.shows("screen-blank");
    assert.deepEqual(violations.slice(before), []);
  } finally {
    await d.close();
  }
});

test("a tablet at /ecran keeps its zoom from 50 to 150 in steps of 10; elsewhere there is no zoom", async () => {
  const d = await openDisplay({ path: "/ecran", hello: false, clock: false, init: () => localStorage.getItem("pelzo.display.zoom") ?? localStorage.setItem("pelzo.display.zoom", "134") });
  try {
    await d.shows("screen-blank");
    await d.reads("zoom-reset", "130 %");
    await d.page.getByTestId("zoom-in").click();
    await d.reads("zoom-reset", "140 %");
    await d.page.getByTestId("zoom-in").click();
    assert.ok(await d.page.getByTestId("zoom-in").isDisabled());
    const unit = await d.page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--pz-u"));
    assert.ok(Math.abs(parseFloat(unit) - Math.min(1280 / 1920, 800 / 1080) * 1.5) < 0.001, unit);
    await d.page.reload();
    await d.reads("zoom-reset", "150 %");
    await d.page.getByTestId("zoom-reset").click();
    assert.ok(await d.page.getByTestId("zoom-reset").isDisabled());
    for (let i = 0; i < 5; i++) await d.page.getByTestId("zoom-out").click();
    await d.reads("zoom-reset", "50 %");
    assert.ok(await d.page.getByTestId("zoom-out").isDisabled());
    assert.equal(await d.page.evaluate(() => localStorage.getItem("pelzo.display.zoom")), "50");
  } finally {
    await d.close();
  }
  const tab = await openDisplay({ init: () => localStorage.setItem("pelzo.display.zoom", "150") });
  try {
    await tab.send(snapshot({ type: "idle" }));
    await tab.shows("screen-idle");
    assert.equal(await tab.page.getByTestId("zoom-control").count(), 0);
  } finally {
    await tab.close();
  }
});

// Last: everything the tests above made the page load.
test("the display asset list holds every file the page asked for, and nothing failed to load", () => {
  const listed = new Set(JSON.parse(readFileSync(`${dist}/display-assets.json`, "utf8")));
  for (const path of listed) {
    assert.ok(existsSync(dist + path), `${path} is listed but not built`);
    // The LAN server serves only plain literal paths.
    assert.match(path, /^\/[\x21-\x7e]{1,255}$/, path);
    assert.ok(!/\.\.|\/\/|[%\\?#]/.test(path) && !path.endsWith(".map") && path !== "/index.html" && path !== "/display-assets.json", path);
  }
  // /ecran is the LAN server's own route to the page, not a file.
  // The page carries its own texts: the till's translation library never ships with it.
  for (const path of listed) if (path.endsWith(".js")) assert.ok(!readFileSync(dist + path, "utf8").includes("i18next"), `${path} holds the till's translator`);
  const asked = new Set(site.requests.filter((p) => !p.startsWith("/feeder") && p !== "/ecran"));
  assert.ok([...asked].some((p) => p.startsWith("/fonts/dancing-script")), "the typed signature loaded its face");
  assert.ok([...asked].some((p) => /^\/assets\/customerDisplay-/.test(p)), "a language table loaded on demand");
  assert.ok([...asked].some((p) => p.startsWith("/flags/")), "flags loaded");
  for (const path of asked) assert.ok(listed.has(path), `${path} was asked for but is not listed`);
  assert.deepEqual(violations, []);
});
