// The till driving a customer display over the browser channel, in Chromium
// on the built page: a listener page of the same origin plays the display,
// the page clock stands in for the minutes a shop waits.
// Needs the fixed stand-in ports: runs inside a private network namespace.
import { test } from "node:test";
import assert from "node:assert/strict";
import { byTestId as id, chromiumSuite, signInPage } from "./support/browser.mjs";
import { DEMO_CASHIER, DEMO_OWNER } from "./support/stand-ins.mjs";
import { wireSignature } from "./support/display-wire.mjs";

// Records every snapshot of the channel and posts what a display would.
const LISTENER = `<!doctype html><meta charset="utf-8"><title>listener</title><script>
  window.__snaps = [];
  const channel = new BroadcastChannel("pelzo-customer-display");
  channel.onmessage = (e) => { if (e.data && e.data.type === "snapshot") window.__snaps.push(e.data); };
  window.__send = (m) => channel.postMessage(m);
</script>`;

const web = chromiumSuite({ files: { "/listener.html": LISTENER } });

async function openTillAndDisplay(who = DEMO_OWNER) {
  const context = await web.browser.newContext();
  await context.clock.install();
  const display = await context.newPage();
  await display.goto(`${web.site.base}/listener.html`);
  const till = await context.newPage();
  await till.goto(`${web.site.base}/index.html`);
  await signInPage(till, who, { landing: "sales-stand-in" });
  const d = {
    page: display,
    send: (m) => display.evaluate((msg) => window.__send(msg), m),
    snaps: () => display.evaluate(() => window.__snaps),
    screen: () => display.evaluate(() => window.__snaps.at(-1)?.snapshot.screen ?? null),
    // Resolves with the last screen once `match` holds for it.
    async waitFor(match, what) {
      const src = `(${match})(window.__snaps.at(-1)?.snapshot.screen ?? null)`;
      try {
        await display.waitForFunction(src, null, { timeout: 5000 });
      } catch {
        assert.fail(`the display never showed ${what}; last screen: ${JSON.stringify(await d.screen())}`);
      }
      return d.screen();
    },
  };
  return { context, till, display: d, close: () => context.close() };
}

const presence = { v: 1, type: "presence" };

test("a sale shows cart, payment and done in order; the customer's choice reaches the till; the done screen stays 20 s", async () => {
  await web.standIns.backend.seed({ customer_display: { offer_receipt_qr: true } });
  const { context, till, display, close } = await openTillAndDisplay();
  try {
    const idle = await display.waitFor((s) => s?.type === "idle", "the welcome screen");
    assert.deepEqual(idle, { type: "idle" });
    const first = (await display.snaps()).at(-1).snapshot;
    assert.equal(first.shop.name, "Cycles du Marché");
    assert.equal(first.money.currency, "EUR");

    await till.click(id("ticket-add-line"));
    await till.click(id("ticket-add-line"));
    const cart = await display.waitFor((s) => s?.type === "cart" && s.lines.length === 2, "the cart");
    assert.deepEqual(
      cart.lines.map((l) => [l.key, l.label, l.quantity, l.netTtcCents]),
      [["line-0", "Chambre à air 700x25", 1, 890], ["line-1", "Patins de frein - Route", 2, 2500]],
    );
    assert.equal(cart.totals.totalTtcCents, 3390);

    await till.click(id("ticket-payment-open"));
    await till.fill(id("payment-cash-received"), "5000");
    await till.click(id("payment-add-cash"));
    const payment = await display.waitFor((s) => s?.type === "payment" && s.payments.length === 1, "the payment");
    assert.deepEqual(
      [payment.payments[0].method, payment.payments[0].amountCents, payment.changeCents, payment.receivedCents, payment.remainingCents],
      ["cash", 5000, 1610, 5000, 0],
    );

    await till.click(id("ticket-complete-sale"));
    const done = await display.waitFor((s) => s?.type === "done" && s.receipt.offered.length > 0, "the done screen with its offer");
    assert.equal(done.doneId, "sale-T1-0001");
    assert.deepEqual([done.totalTtcCents, done.changeCents], [3390, 1610]);
    assert.deepEqual(done.receipt.offered, ["none", "print", "email", "qr"]);

    // Messages that are not the display's answer to this screen change nothing.
    await display.send({ v: 2, type: "receipt-choice", doneId: done.doneId, mode: "print" });
    await display.send({ v: 1, type: "receipt-choice", doneId: "sale-T1-9999", mode: "print" });
    await display.send({ v: 1, type: "receipt-chose", doneId: done.doneId, mode: "print" });
    await display.send({ v: 1, type: "receipt-choice", doneId: done.doneId, mode: "qr" });
    await till.waitForSelector(`${id("receipt-mode")}[data-value="qr"]`);
    const chosen = await display.waitFor((s) => s?.type === "done" && s.receipt.mode === "qr", "the chosen mode");
    assert.match(chosen.receipt.qrUrl, /T1-0001$/);
    await display.send({ v: 1, type: "receipt-choice", doneId: done.doneId, mode: "print" });
    await till.waitForTimeout(200);
    assert.equal(await till.getAttribute(id("receipt-mode"), "data-value"), "qr", "a chosen mode stays");

    // The till moves on: the thank-you screen stays 20 s, customer activity restarts it.
    await till.click(id("ticket-new"));
    await context.clock.runFor(19_000);
    await display.send({ v: 1, type: "receipt-active", doneId: done.doneId });
    await context.clock.runFor(19_000);
    assert.equal((await display.screen()).type, "done");
    await context.clock.runFor(1_500);
    await display.waitFor((s) => s?.type === "idle", "the welcome screen after the hold");

    const seqs = (await display.snaps()).map((m) => m.seq);
    assert.ok(seqs.every((s, i) => i === 0 || s > seqs[i - 1]), `seq grows: ${seqs}`);
  } finally {
    await close();
  }
});

test("the customer's e-mail and consent reach the delivery panel; the consent is recorded once", async () => {
  const { till, display, close } = await openTillAndDisplay();
  try {
    await till.click(id("ticket-add-line"));
    await till.click(id("ticket-complete-sale"));
    const done = await display.waitFor((s) => s?.type === "done" && s.receipt.offered.length > 0, "the done screen");
    assert.deepEqual(done.receipt.offered, ["none", "print", "email"], "the demo shop offers no QR code");
    assert.equal(done.receipt.consentOffered, true);
    assert.equal((await display.snaps()).at(-1).snapshot.shop.settings.offerReceiptQr, false);

    await display.send({ v: 1, type: "receipt-email", doneId: done.doneId, email: "not-an-address", marketingOptIn: true });
    await display.send({ v: 1, type: "receipt-email", doneId: done.doneId, email: "alice@example.test", marketingOptIn: true });
    await till.waitForSelector(`${id("receipt-mode")}[data-value="email"]`);
    assert.equal(await till.inputValue(id("receipt-email-input")), "alice@example.test");
    const waiting = await display.waitFor((s) => s?.receipt?.email?.state === "awaiting-cashier", "the e-mail waiting");
    assert.equal(waiting.receipt.email.address, "alice@example.test");

    await till.click(id("receipt-email-send"));
    await till.waitForSelector(`${id("receipt-consent")}[data-value="recorded"]`);
    await display.waitFor((s) => s?.receipt?.email?.state === "sent", "the e-mail sent");
    // Sent is final: the display sending it again changes nothing.
    await display.send({ v: 1, type: "receipt-email", doneId: done.doneId, email: "alice@example.test", marketingOptIn: true });
    await till.waitForTimeout(300);
    const state = await web.standIns.backend.state();
    assert.deepEqual(state.receipt_emails, [{ receipt_number: "T1-0001", email: "alice@example.test" }]);
    assert.equal(state.marketing_consents.length, 1);
    assert.equal(state.marketing_consents[0].email, "alice@example.test");
  } finally {
    await close();
  }
});

test("a consent ticked for another address than the customer's on file is refused and not recorded", async () => {
  const { till, display, close } = await openTillAndDisplay();
  try {
    await display.send(presence);
    await till.click(id("self-entry-open"));
    const { entryId } = await display.waitFor((s) => s?.type === "self-entry", "the self-entry form");
    const draft = { firstName: "Bruno", lastName: "Petit", email: "bruno@example.test", phoneCountry: "FR", phoneNational: "", marketingOptIn: false, field: "email" };
    await display.send({ v: 1, type: "self-entry-submit", entryId, draft });
    await till.waitForSelector(`${id("self-entry-panel")}[data-phase="review"]`);
    await till.click(id("self-entry-save"));
    await till.waitForSelector(id("ticket-customer"));

    await till.click(id("ticket-add-line"));
    await till.click(id("ticket-complete-sale"));
    const done = await display.waitFor((s) => s?.type === "done" && s.receipt.offered.length > 0, "the done screen");
    await display.send({ v: 1, type: "receipt-email", doneId: done.doneId, email: "alice@example.test", marketingOptIn: true });
    await till.waitForFunction(() => document.querySelector('[data-testid="receipt-email-input"]')?.value === "alice@example.test");
    await till.click(id("receipt-email-send"));
    await till.waitForSelector(`${id("receipt-consent")}[data-value="refused"]`);
    assert.deepEqual((await web.standIns.backend.state()).marketing_consents, []);
  } finally {
    await close();
  }
});

test("a self entry typed on the display comes back to the till and files the customer", async () => {
  const { till, display, close } = await openTillAndDisplay();
  try {
    await display.waitFor((s) => s?.type === "idle", "the welcome screen");
    assert.equal(await till.isDisabled(id("self-entry-open")), true, "no display has spoken yet");
    await display.send(presence);
    await till.waitForSelector(`${id("self-entry-open")}:not([disabled])`);
    await till.click(id("self-entry-open"));
    const entry = await display.waitFor((s) => s?.type === "self-entry", "the self-entry form");
    assert.equal(entry.phoneCountry, "FR");
    assert.match(entry.entryId, /^self-entry-[0-9a-f-]{36}$/);

    const draft = { firstName: "alice", lastName: "martin-durand", email: " alice@example.test ", phoneCountry: "FR", phoneNational: "06 12 34 56 78", marketingOptIn: true, field: "email" };
    await display.send({ v: 1, type: "self-entry-draft", entryId: "self-entry-foreign", draft: { ...draft, firstName: "mallory" } });
    await display.send({ v: 1, type: "self-entry-draft", entryId: entry.entryId, draft });
    await till.waitForFunction(() => document.querySelector('[data-testid="self-entry-first-name"]')?.value === "Alice");
    await display.send({ v: 1, type: "self-entry-submit", entryId: entry.entryId, draft });
    await till.waitForSelector(`${id("self-entry-panel")}[data-phase="review"]`);
    const held = await display.waitFor((s) => s?.type === "self-entry" && s.waiting, "the waiting screen");
    assert.equal(held.draft.firstName, "alice", "the display gets its own draft back");
    assert.equal(await till.inputValue(id("self-entry-last-name")), "Martin-Durand");
    assert.equal(await till.inputValue(id("self-entry-email")), "alice@example.test");

    await till.click(id("self-entry-save"));
    await till.waitForSelector(`${id("ticket-customer")}:has-text("Alice Martin-Durand")`);
    await display.waitFor((s) => s?.type === "idle", "the screen under the entry");
    const [customer] = (await web.standIns.backend.state()).customers;
    assert.deepEqual(
      [customer.first_name, customer.last_name, customer.email, customer.phone, customer.marketing_opt_in],
      ["Alice", "Martin-Durand", "alice@example.test", "06 12 34 56 78", true],
    );
  } finally {
    await close();
  }
});

test("a shop whose legal country is recorded by name starts the self entry with that country's prefix", async () => {
  await web.standIns.backend.seed({ legal: { legal_country_code: "Belgique" } });
  const { till, display, close } = await openTillAndDisplay();
  try {
    await display.waitFor((s) => s?.type === "idle", "the welcome screen");
    await display.send(presence);
    await till.waitForSelector(`${id("self-entry-open")}:not([disabled])`);
    await till.click(id("self-entry-open"));
    const entry = await display.waitFor((s) => s?.type === "self-entry", "the self-entry form");
    assert.equal(entry.phoneCountry, "BE");
    // A number the display sends without its country is the shop's country's.
    const draft = { firstName: "lena", lastName: "peeters", email: "", phoneCountry: "", phoneNational: "0470 12 34 56", marketingOptIn: false, field: "phone" };
    await display.send({ v: 1, type: "self-entry-submit", entryId: entry.entryId, draft });
    await till.waitForSelector(`${id("self-entry-panel")}[data-phase="review"]`);
    assert.equal(await till.inputValue(id("self-entry-phone")), "+32 470 12 34 56");
  } finally {
    await close();
  }
});

test("a signature drawn on the display comes back; a silent, a cancelling or a vanished display ends in the till's own pad", async () => {
  const { context, till, display, close } = await openTillAndDisplay();
  const ask = async () => {
    await display.send(presence);
    await till.waitForSelector(`${id("signature-use-display")}:not([disabled])`);
    await till.click(id("signature-use-display"));
    return display.waitFor((s) => s?.type === "signature" && !s.waiting, "the signature pad");
  };
  try {
    await till.click(id("signature-open"));
    let request = await ask();
    assert.equal(request.kind, "bike_handover");
    assert.equal(request.signerName, "Alice Martin");

    // Too few points is not a signature.
    await display.send({ v: 1, type: "signature-submit", requestId: request.requestId, method: "drawn", signature: wireSignature(11) });
    await till.waitForSelector(`${id("signature-fallback")} [data-value="display_unreadable"]`);
    await display.waitFor((s) => s?.type !== "signature", "the signature released");
    await till.click(id("signature-close"));

    await till.click(id("signature-open"));
    request = await ask();
    await display.send({ v: 1, type: "signature-submit", requestId: "signature-foreign", method: "drawn", signature: wireSignature(20) });
    await display.send({ v: 1, type: "signature-submit", requestId: request.requestId, method: "drawn", signature: wireSignature(12) });
    await till.waitForSelector(`${id("signature-review")}[data-channel="customer_display"][data-points="12"]`);
    await display.waitFor((s) => s?.type === "signature" && s.waiting, "the waiting screen");
    await till.click(id("signature-close"));
    await display.waitFor((s) => s?.type === "idle", "the screen under the signature");

    await till.click(id("signature-open"));
    request = await ask();
    await display.send({ v: 1, type: "signature-cancel", requestId: request.requestId });
    await till.waitForSelector(`${id("signature-notice")} [data-value="display_cancelled"]`);
    await display.waitFor((s) => s?.type === "idle", "the signature withdrawn");

    // A display that stays but never signs: three minutes, then the till's pad.
    request = await ask();
    for (let waited = 0; waited < 175_000; waited += 5_000) {
      await context.clock.runFor(5_000);
      await display.send(presence);
    }
    await display.send({ v: 1, type: "signature-active", requestId: request.requestId });
    for (let waited = 0; waited < 175_000; waited += 5_000) {
      await context.clock.runFor(5_000);
      await display.send(presence);
    }
    assert.equal(await till.getAttribute(id("signature-panel"), "data-phase"), "display", "a stroke restarted the wait");
    await context.clock.runFor(6_000);
    await till.waitForSelector(`${id("signature-fallback")} [data-value="display_silent"]`);
    await till.click(id("signature-close"));

    // A display that falls silent mid-signature: gone after 15 s.
    await till.click(id("signature-open"));
    await ask();
    await context.clock.runFor(14_000);
    assert.equal(await till.getAttribute(id("signature-panel"), "data-phase"), "display");
    await context.clock.runFor(1_500);
    await till.waitForSelector(`${id("signature-fallback")} [data-value="display_lost"]`);
  } finally {
    await close();
  }
});

test("a display that goes away mid-entry leaves the cashier to type; a cashier who may not edit customers is not offered the entry", async () => {
  const { till, display, close } = await openTillAndDisplay();
  try {
    await display.send(presence);
    await till.click(id("self-entry-open"));
    await display.waitFor((s) => s?.type === "self-entry", "the self-entry form");
    await display.send({ v: 1, type: "bye" });
    await till.waitForSelector(`${id("self-entry-panel")}[data-phase="manual"] ${id("self-entry-notice")} [data-value="display_lost"]`);
    await display.waitFor((s) => s?.type === "idle", "the entry withdrawn");
  } finally {
    await close();
  }
  const cashier = await openTillAndDisplay(DEMO_CASHIER);
  try {
    await cashier.display.send(presence);
    await cashier.till.waitForSelector(`${id("signature-open")}`);
    await cashier.till.click(id("signature-open"));
    await cashier.till.waitForSelector(`${id("signature-use-display")}:not([disabled])`);
    assert.equal(await cashier.till.isDisabled(id("self-entry-open")), true);
  } finally {
    await cashier.close();
  }
});

test("a reloaded till page goes on where the display is: its snapshots outrank the old page's, and a hello brings the current one", async () => {
  const { till, display, close } = await openTillAndDisplay();
  try {
    await till.click(id("ticket-add-line"));
    await display.waitFor((s) => s?.type === "cart", "the cart");
    const before = (await display.snaps()).at(-1).seq;
    await till.reload();
    await till.waitForSelector(id("sales-stand-in"));
    await till.click(id("ticket-add-line"));
    await display.waitFor((s) => s?.type === "cart" && s.lines.length >= 1, "the new page's cart");
    const after = (await display.snaps()).at(-1);
    assert.ok(after.seq > before, `${after.seq} > ${before}`);
    const count = (await display.snaps()).length;
    await display.send({ v: 1, type: "hello" });
    await display.page.waitForFunction((n) => window.__snaps.length === n + 1, count);
    assert.deepEqual((await display.snaps()).at(-1).snapshot, after.snapshot);
  } finally {
    await close();
  }
});
