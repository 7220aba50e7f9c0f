import { describe, expect, it } from "vitest";
import { readDisplaySnapshotParts } from "./read-snapshot";
import { DEFAULT_CUSTOMER_DISPLAY_SETTINGS } from "./settings";

const shop = { name: "Vélo Brest", logoUrl: null, settings: { ...DEFAULT_CUSTOMER_DISPLAY_SETTINGS } };
const money = { currency: "EUR", locale: "fr", legalCountryCode: "FR" };
const line = { key: "line-0", label: "Pneu", role: "article", quantity: 2, unitTtcCents: 1500, grossTtcCents: 3000, reductionCents: 0, netTtcCents: 3000 };
const totals = { reductions: [], ecoPartCents: 0, subtotalCents: 3000, totalTtcCents: 3000 };
const cart = { type: "cart", kind: "sale", lines: [line], totals };
const payment = {
  ...cart,
  type: "payment",
  dueCents: 3000,
  paidCents: 1000,
  remainingCents: 2000,
  changeCents: 0,
  receivedCents: 1000,
  terminalPending: false,
  terminalPendingCents: 0,
  payments: [{ key: "pay-0", method: "card", amountCents: 1000, cardLast4: "4242", cardBrand: "Visa" }],
};
const done = {
  type: "done",
  doneId: "sale-T1",
  kind: "sale",
  receiptNumber: "T1",
  totalTtcCents: 3000,
  changeCents: 0,
  creditNote: null,
  receipt: { offered: ["none", "print", "email"], mode: null, qrUrl: null, email: null, consentOffered: true },
};
const signature = {
  type: "signature",
  requestId: "signature-1",
  kind: "bike_handover",
  locale: "en",
  title: "Handover",
  summary: ["Bike"],
  consentText: "I agree",
  signerName: "Ann",
  waiting: false,
};

describe("reading a snapshot", () => {
  it.each([
    ["idle", { type: "idle" }],
    ["cart", cart],
    ["payment", payment],
    ["done", done],
    ["self-entry", { type: "self-entry", entryId: "self-entry-1", waiting: false, phoneCountry: "FR" }],
    ["card-wait", { type: "card-wait", requestId: "card-wait-1", purpose: "caution_hold", amountCents: 30000 }],
    ["signature", signature],
  ])("takes a well-formed %s screen as it is", (_kind, screen) => {
    expect(readDisplaySnapshotParts({ shop, money, screen })).toEqual({ shop, money, screen });
  });

  it.each([
    ["an unknown kind", { type: "receipt" }],
    ["a line without key", { ...cart, lines: [{ ...line, key: undefined }] }],
    ["amounts as text", { ...cart, totals: { ...totals, totalTtcCents: "30.00" } }],
    ["fractional cents", { ...payment, dueCents: 10.5 }],
    ["a card ending with letters", { ...payment, payments: [{ ...payment.payments[0], cardLast4: "42a2" }] }],
    ["an unknown receipt mode", { ...done, receipt: { ...done.receipt, offered: ["fax"] } }],
    ["a summary that is not a list", { ...signature, summary: "Bike" }],
    ["no screen at all", undefined],
  ])("refuses the screen with %s, keeps shop and money", (_name, screen) => {
    expect(readDisplaySnapshotParts({ shop, money, screen })).toEqual({ shop, money, screen: null });
  });

  it("gives a missing or wrong setting its default, and refuses a shop without a name", () => {
    const settings = { ...shop.settings, offerReceiptQr: undefined, offerSelfEntry: false, welcomeLine1: 12 };
    expect(readDisplaySnapshotParts({ shop: { ...shop, settings }, money, screen: { type: "idle" } }).shop).toEqual({
      ...shop,
      settings: { ...shop.settings, offerSelfEntry: false },
    });
    expect(readDisplaySnapshotParts({ shop: { ...shop, name: null }, money, screen: { type: "idle" } }).shop).toBeNull();
    expect(readDisplaySnapshotParts("snapshot")).toEqual({ shop: null, money: null, screen: null });
  });
});
