import { describe, expect, it } from "vitest";
import type { CartScreen, DoneScreen, PaymentScreen } from "@pelzo/caisse-core";
import { buildDisplayScreen, offeredReceiptModes, toDisplaySettings, type DisplayScreenInput } from "./screenBuilder";

const noOffer = { offered: [], mode: null, qrUrl: null, email: null, consentOffered: false };

function input(patch: Partial<DisplayScreenInput> = {}): DisplayScreenInput {
  return {
    ticket: { cart: [], context: null },
    pricing: { lines: [], adjustments: [], totalTtcCents: 0, totalEcoPartTtcCents: 0 },
    payment: {
      open: false, lines: [], dueCents: 0, paidCents: 0, remainingCents: 0, changeCents: 0,
      terminalPending: false, terminalPendingCents: 0, cashRoundingCents: 0,
    },
    returnPanel: null,
    tradeIn: { objects: [], toCollectCents: 0 },
    saleSuccess: null,
    returnSuccess: null,
    quoteSuccess: false,
    doneKind: "sale",
    receipt: noOffer,
    ...patch,
  };
}

const tube = { product_name: "Chambre à air", quantity: 2, unit_ttc_cents: 1000 };
const pads = { product_name: "Patins", variant_label: "Route", quantity: 1, unit_ttc_cents: 1500, referenceUnitTtcCents: 1800 };

describe("cart rows and totals", () => {
  it("numbers article rows, keeps line discounts and adds the promo code to the subtotal", () => {
    const s = buildDisplayScreen(
      input({
        ticket: { cart: [tube, pads], context: null },
        pricing: {
          lines: [{ grossTtcCents: 2000, lineDiscountCents: 200 }, { grossTtcCents: 1500, lineDiscountCents: 0 }],
          adjustments: [
            { kind: "promo_code", label: "VELO5", amountCents: 500 },
            { kind: "manual", label: "geste", amountCents: 100 },
            { kind: "manual", label: null, amountCents: 0 },
          ],
          totalTtcCents: 2700,
          totalEcoPartTtcCents: 30,
        },
      }),
    ) as CartScreen;
    expect(s.type).toBe("cart");
    expect(s.lines.map((l) => [l.key, l.label, l.netTtcCents, l.referenceUnitTtcCents])).toEqual([
      ["line-0", "Chambre à air", 1800, undefined],
      ["line-1", "Patins - Route", 1500, 1800],
    ]);
    expect("referenceUnitTtcCents" in s.lines[0]!).toBe(false);
    expect(s.totals).toEqual({
      reductions: [
        { kind: "promo_code", label: "VELO5", amountCents: 500 },
        { kind: "manual_discount", label: "", amountCents: 100 },
      ],
      ecoPartCents: 30,
      subtotalCents: 3300,
      totalTtcCents: 2700,
    });
  });

  it.each([
    ["a deposit on an empty cart", { kind: "deposit", amountCents: 5000 }, 5000, [["line-0", "deposit", "", 5000]], [], "deposit"],
    [
      "a balance",
      { kind: "balance", label: { productName: "Location", variantLabel: "Week-end" }, payCents: 7000 },
      7000,
      [["line-0", "balance", "Location - Week-end", 7000]],
      [],
      "balance",
    ],
    [
      "a conversion whose order lines exceed the total",
      { kind: "conversion", lines: [{ label: "Vélo", quantity: 1, line_ttc_cents: 25000 }, { label: "Antivol", quantity: 1, line_ttc_cents: 5000 }] },
      20000,
      [["line-0", "article", "Vélo", 25000], ["line-1", "article", "Antivol", 5000]],
      [{ kind: "deposit_paid", label: "", amountCents: 10000 }],
      "conversion",
    ],
    [
      "a conversion whose order lines fall short of the total",
      { kind: "conversion", lines: [{ label: "Vélo", quantity: 1, line_ttc_cents: 15000 }] },
      20000,
      [["line-0", "balance", "", 20000]],
      [],
      "conversion",
    ],
    ["a quote being edited", { kind: "quote_edit" }, 0, [], [], "sale"],
  ] as const)("%s", (_, context, total, rows, reductions, kind) => {
    const s = buildDisplayScreen(
      input({ ticket: { cart: [], context }, pricing: { lines: [], adjustments: [], totalTtcCents: total, totalEcoPartTtcCents: 0 } }),
    ) as CartScreen;
    expect(s.kind).toBe(kind);
    expect(s.lines.map((l) => [l.key, l.role, l.label, l.netTtcCents])).toEqual(rows);
    expect(s.totals.reductions).toEqual(reductions);
  });

  it("a return shows the refund; with new items it is an exchange with what is owed", () => {
    const base = input({ ticket: { cart: [tube], context: { kind: "return" } } });
    const plain = buildDisplayScreen({ ...base, returnPanel: { refundCents: 3000, exchange: null } }) as CartScreen;
    expect(plain.kind).toBe("return");
    expect(plain.returned).toEqual({ refundCents: 3000, newTotalCents: null, toCollectCents: null, owedCents: 0 });
    const exchange = { newTotalCents: 5000, toCollectCents: 2000, owedCents: 0 };
    const ex = buildDisplayScreen({ ...base, returnPanel: { refundCents: 3000, exchange } }) as CartScreen;
    expect(ex.kind).toBe("exchange");
    expect(ex.returned).toEqual({ refundCents: 3000, ...exchange });
  });

  it("lists trade-ins only when there are some", () => {
    const cart = { cart: [tube], context: null };
    expect("tradeIn" in buildDisplayScreen(input({ ticket: cart }))).toBe(false);
    const s = buildDisplayScreen(
      input({ ticket: cart, tradeIn: { objects: [{ label: "Vieux vélo", valueCents: 4000 }], toCollectCents: 1000 } }),
    ) as CartScreen;
    expect(s.tradeIn).toEqual({ objects: [{ key: "trade-in-0", label: "Vieux vélo", valueCents: 4000 }], toCollectCents: 1000 });
  });

  it("an empty ticket or a saved quote gives the idle screen", () => {
    expect(buildDisplayScreen(input())).toEqual({ type: "idle" });
    expect(buildDisplayScreen(input({ ticket: { cart: [tube], context: null }, quoteSuccess: true }))).toEqual({ type: "idle" });
  });
});

describe("payment rows", () => {
  const pay = (lines: DisplayScreenInput["payment"]["lines"], cashRoundingCents = 0) =>
    buildDisplayScreen(
      input({
        ticket: { cart: [tube], context: null },
        payment: {
          open: true, lines, dueCents: 4230, paidCents: 4230, remainingCents: 0, changeCents: 770,
          terminalPending: false, terminalPendingCents: 900, cashRoundingCents,
        },
      }),
    ) as PaymentScreen;

  it.each([
    ["cash shows what was handed over", { method: "cash", amountCents: 4230, receivedCents: 5000 }, { amountCents: 5000, cardLast4: null }],
    ["a brand in capitals is named", { method: "card", amountCents: 100, cardBrand: "VISA", cardLast4: "4242" }, { cardBrand: "Visa", cardLast4: "4242" }],
    ["last digits with a letter are dropped", { method: "card", amountCents: 100, cardLast4: "42a2" }, { cardLast4: null }],
    ["an unknown brand is left out", { method: "card", amountCents: 100, cardBrand: "maestro" }, { cardBrand: undefined }],
    ["a scheme gets its catalogue name", { method: "meal_voucher", amountCents: 100, scheme: "swile" }, { schemeLabel: "Swile" }],
    ["an unknown scheme keeps its code", { method: "meal_voucher", amountCents: 100, scheme: "cheque_dej" }, { schemeLabel: "cheque_dej" }],
    ["a null scheme carries no label", { method: "meal_voucher", amountCents: 100, scheme: null }, { schemeLabel: undefined }],
  ] as const)("%s", (_, line, expected) => {
    const row = pay([line]).payments[0]!;
    expect(row.key).toBe("pay-0");
    for (const [field, value] of Object.entries(expected)) {
      if (value === undefined) expect(field in row).toBe(false);
      else expect(row[field as keyof typeof row]).toBe(value);
    }
  });

  it("adds cash rounding as the last row and counts what was handed over", () => {
    const s = pay([{ method: "cash", amountCents: 4230, receivedCents: 5000 }], -2);
    expect(s.payments.at(-1)).toEqual({ key: "pay-1", method: "cash_rounding", amountCents: -2, cardLast4: null });
    expect(s.receivedCents).toBe(5000);
    expect(s.terminalPendingCents).toBe(0);
  });
});

describe("done screens", () => {
  it("a sale gives its receipt number, the remembered kind and the offer", () => {
    const receipt = { ...noOffer, offered: ["none", "print"] as const };
    const s = buildDisplayScreen(
      input({ saleSuccess: { receiptNumber: "T1-0042", capturedTtc: 4230, capturedChangeCents: 770 }, doneKind: "balance", receipt: { ...receipt, offered: [...receipt.offered] } }),
    ) as DoneScreen;
    expect(s).toMatchObject({ doneId: "sale-T1-0042", kind: "balance", totalTtcCents: 4230, changeCents: 770, creditNote: null });
    expect(s.receipt.offered).toEqual(["none", "print"]);
  });

  it.each([
    [
      "a plain return less the trade-ins given back",
      { exchange: null, creditNote: { code: "AV-7", remainingCents: 2000 } },
      { kind: "return", receiptNumber: "R-9", totalTtcCents: 1000, changeCents: 0, creditNote: { code: "AV-7", remainingCents: 2000 }, tradeInReturned: ["Vieux vélo"] },
    ],
    [
      "an exchange, under its new receipt",
      { exchange: { receiptNumber: "T1-0043", totalCents: 6000, changeCents: 100 }, creditNote: null },
      { kind: "exchange", receiptNumber: "T1-0043", totalTtcCents: 6000, changeCents: 100 },
    ],
  ] as const)("%s", (_, patch, expected) => {
    const s = buildDisplayScreen(
      input({
        returnSuccess: {
          receiptNumber: "R-9",
          issuedAt: "2026-12-26T10:00:00.000Z",
          amountCents: 5000,
          giftCard: {
            tradeInUnwound: [
              { kind: "trade_in_return", label: "Vieux vélo", amount_cents: 4000 },
              { kind: "trade_in_return", label: "", amount_cents: 0 },
              { kind: "trade_in_keep", label: "Casque", amount_cents: 900 },
            ],
          },
          ...patch,
        },
      }),
    ) as DoneScreen;
    expect(s.doneId).toBe(`return-R-9-${Date.parse("2026-12-26T10:00:00.000Z")}`);
    expect(s).toMatchObject(expected);
  });
});

describe("shop settings and receipt modes", () => {
  const record = {
    welcome_line_1: "  Bonjour ",
    welcome_line_2: "   ",
    thanks_message: null,
    review_url: " https://avis.example/cycles ",
    review_caption: " Laissez un avis ",
    offer_self_entry: false,
    offer_language_menu: true,
    offer_receipt_email: false,
    offer_receipt_qr: true,
  };

  it("trims texts and keeps a review address that passes the check", () => {
    expect(toDisplaySettings(record)).toEqual({
      welcomeLine1: "Bonjour",
      welcomeLine2: null,
      thanksMessage: null,
      reviewUrl: "https://avis.example/cycles",
      reviewCaption: "Laissez un avis",
      offerSelfEntry: false,
      offerLanguageMenu: true,
      offerReceiptEmail: false,
      offerReceiptQr: true,
    });
    expect(toDisplaySettings(null).offerReceiptEmail).toBe(true);
  });

  it.each(["http://avis.example", "https://avis.example/a b", "https:///avis", `https://a.example/${"x".repeat(490)}`])(
    "drops the review address %s and its caption",
    (url) => {
      const s = toDisplaySettings({ ...record, review_url: url });
      expect([s.reviewUrl, s.reviewCaption]).toEqual([null, null]);
    },
  );

  it.each([
    [true, { offerReceiptEmail: true, offerReceiptQr: true }, ["none", "print", "email", "qr"]],
    [false, { offerReceiptEmail: true, offerReceiptQr: true }, ["none", "print", "qr"]],
    [true, { offerReceiptEmail: false, offerReceiptQr: false }, ["none", "print"]],
  ])("e-mail right %s and %o offer %o", (canEmail, flags, modes) => {
    expect(offeredReceiptModes(canEmail, { ...toDisplaySettings(null), ...flags })).toEqual(modes);
  });
});
