// The customer display in the real desktop host: the second window, opened
// from the till window, greets it and shows what it sends, across a reload.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { newSession, openWindow, startDriver, waitFor } from "./webdriver.mjs";

const locales = fileURLToPath(new URL("../src/i18n/locales", import.meta.url));
const text = (l) => JSON.parse(readFileSync(`${locales}/${l}/customerDisplay.json`, "utf8"));

let driver;
before(async () => {
  driver = await startDriver();
});
after(async () => {
  await driver?.stop();
});

const settings = {
  welcomeLine1: null,
  welcomeLine2: "Atelier ouvert le samedi",
  thanksMessage: null,
  reviewUrl: null,
  reviewCaption: null,
  offerSelfEntry: true,
  offerLanguageMenu: true,
  offerReceiptEmail: true,
  offerReceiptQr: true,
};
const snapshot = (screen, locale = "fr") => ({
  v: 1,
  type: "snapshot",
  seq: Date.now(),
  snapshot: { shop: { name: "Cycles Kerlouan", logoUrl: null, settings }, money: { currency: "EUR", locale, legalCountryCode: "FR" }, screen },
});
const cart = {
  type: "cart",
  kind: "sale",
  lines: [{ key: "line-0", label: "Chambre à air 700", role: "article", quantity: 2, unitTtcCents: 790, grossTtcCents: 1580, reductionCents: 0, netTtcCents: 1580 }],
  totals: { reductions: [], ecoPartCents: 0, subtotalCents: 1580, totalTtcCents: 1580 },
};

test("a customer-display window opened from main says hello to main and shows main's snapshots, after a reload too", async () => {
  const s = await newSession(driver);
  try {
    await s.run(
      "window.__heard = []; await window.__CAISSE_SHELL__.listen('customer-display:display-to-till', (p) => window.__heard.push(p)); done(true)",
    );
    const main = await openWindow(s, "customer-display", "customer-display.html");
    const display = await s.get("/window");
    const toDisplay = async (message) => {
      await s.post("/window", { handle: main });
      const sent = await s.invoke("event.emit_to", { target: "customer-display", event: "customer-display:till-to-display", payload: message });
      assert.deepEqual(sent, { ok: true, value: null });
      await s.post("/window", { handle: display });
    };
    const heardInMain = async (pred) => {
      await s.post("/window", { handle: main });
      const found = await waitFor(async () => {
        const heard = await s.run("done(window.__heard)");
        return heard.some(pred) ? heard : null;
      });
      await s.post("/window", { handle: display });
      return found;
    };
    const pageText = () => s.run("done(document.body.innerText)");

    for (const round of ["first start", "after a reload"]) {
      if (round === "after a reload") {
        await s.post("/window", { handle: main });
        await s.run("window.__heard = []; done(true)");
        await s.post("/window", { handle: display });
        await s.run("location.reload(); done(true)");
        await waitFor(() => s.run("done(document.readyState === 'complete' && !!window.__CAISSE_SHELL__)"));
      }
      const heard = await heardInMain((m) => m.type === "hello");
      // The page going away said bye before the new one said hello.
      const expected = round === "first start" ? [{ v: 1, type: "hello" }] : [{ v: 1, type: "bye" }, { v: 1, type: "hello" }];
      assert.deepEqual(heard.filter((m) => m.type !== "presence"), expected, round);

      await toDisplay(snapshot({ type: "idle" }));
      const idle = await waitFor(async () => {
        const t = await pageText();
        return t.includes("Cycles Kerlouan") ? t : null;
      });
      assert.match(idle, new RegExp(text("fr").welcome), round);
      assert.match(idle, /Atelier ouvert le samedi/, round);
      assert.equal(await s.run("done(document.title)"), "Pelzo Caisse");

      await toDisplay(snapshot(cart, "de"));
      const shown = await waitFor(async () => {
        const t = await pageText();
        // The German table loads on demand.
        return t.includes("Chambre à air 700") && t.includes(text("de").heading_sale) ? t : null;
      });
      assert.match(shown, /2 × 7,90\s€/, round);
      assert.equal(await s.run("done(document.documentElement.lang)"), "de");
    }

    // Every screen kind, and every language, in the host's window.
    const screens = [
      [{ ...cart, type: "payment", dueCents: 1580, paidCents: 0, remainingCents: 1580, changeCents: 0, receivedCents: 0, terminalPending: false, terminalPendingCents: 0, payments: [] }, "screen-payment"],
      [{ type: "done", doneId: "sale-T-9", kind: "sale", receiptNumber: "T-9", totalTtcCents: 1580, changeCents: 0, creditNote: null, receipt: { offered: ["none", "print"], mode: null, qrUrl: null, email: null, consentOffered: false } }, "receipt-choice"],
      [{ type: "self-entry", entryId: "self-entry-9", waiting: false, phoneCountry: "FR" }, "name-keyboard"],
      [{ type: "card-wait", requestId: "card-wait-9", purpose: "caution_saved", amountCents: 20000 }, "screen-card-wait"],
      [{ type: "signature", requestId: "signature-9", kind: "quote_acceptance", locale: "fr", title: "Devis D-12", summary: ["Révision"], consentText: "J'accepte.", signerName: "Anne", waiting: false }, "signature-pad"],
    ];
    for (const [screen, testId] of screens) {
      await toDisplay(snapshot(screen));
      await waitFor(() => s.run(`done(!!document.querySelector('[data-testid="${testId}"]'))`));
    }
    for (const l of ["fr", "en", "de", "es", "it", "nl", "pl", "pt"]) {
      await toDisplay(snapshot({ type: "idle" }, l));
      await waitFor(async () => (await pageText()).includes(text(l).welcome));
    }
    const fromDisplay = await heardInMain((m) => m.type === "self-entry-draft");
    assert.ok(fromDisplay.some((m) => m.type === "self-entry-draft" && m.entryId === "self-entry-9"));

    // The page's own fonts load from the embedded files.
    const fonts = await waitFor(() =>
      s.run("await document.fonts.ready; done([...document.fonts].filter((f) => f.family.includes('DM Sans') && f.status === 'loaded').length)"),
    );
    assert.ok(fonts > 0);
  } finally {
    await s.del();
  }
});
