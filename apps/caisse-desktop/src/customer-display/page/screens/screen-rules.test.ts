import { describe, expect, it } from "vitest";
import type { DoneScreen, PaymentScreen, SelfEntryDraft } from "@pelzo/caisse-core";
import { translate, type Translate } from "../i18n";
import { doneContent } from "./Done";
import { checkSubmit, recapLines } from "./self-entry-rules";
import { discountPercent, headingFor, paymentFigure, tenderLabel } from "./ticket-texts";

const t: Translate = (key, vars) => translate("fr", key, vars);

const payment: PaymentScreen = {
  type: "payment",
  kind: "sale",
  lines: [],
  totals: { reductions: [], ecoPartCents: 50, subtotalCents: 3000, totalTtcCents: 3000 },
  dueCents: 3000,
  paidCents: 0,
  remainingCents: 3000,
  changeCents: 0,
  receivedCents: 0,
  terminalPending: false,
  terminalPendingCents: 0,
  payments: [],
};

describe("ticket texts", () => {
  it("badges a discount to one decimal, never on a free line", () => {
    expect(discountPercent({ reductionCents: 150, grossTtcCents: 1000 })).toBe(15);
    expect(discountPercent({ reductionCents: 100, grossTtcCents: 300 })).toBe(33.3);
    expect(discountPercent({ reductionCents: 150, grossTtcCents: 0 })).toBeNull();
  });

  it.each([
    ["pending card wins over change", { terminalPending: true, terminalPendingCents: 1200, changeCents: 500 }, "Présentez votre carte", 1200],
    ["change", { changeCents: 500, payments: [{ key: "pay-0", method: "cash", amountCents: 3500, cardLast4: null }] }, "Rendu monnaie", 500],
    ["some tenders taken", { remainingCents: 1000, payments: [{ key: "pay-0", method: "cash", amountCents: 2000, cardLast4: null }] }, "Reste à payer", 1000],
    ["nothing taken yet", {}, "À payer", 3000],
  ] as const)("payment figure: %s", (_n, patch, label, cents) => {
    const f = paymentFigure(t, { ...payment, ...patch } as PaymentScreen);
    expect([f.label, f.cents]).toEqual([label, cents]);
  });

  it("says the seller prepares the payment only before any tender and not on a return", () => {
    expect(paymentFigure(t, payment)).toMatchObject({ note: "Votre vendeur prépare votre paiement.", showEco: true });
    const ret = { ...payment, kind: "return" as const, returned: { refundCents: 900, newTotalCents: null, toCollectCents: null, owedCents: 0 } };
    const f = paymentFigure(t, ret);
    expect([f.label, f.cents, f.note]).toEqual(["Montant du retour", 3000, undefined]);
  });

  it.each([
    [{ method: "card", cardLast4: "4242", cardBrand: "Visa" }, "Carte Visa •••• 4242"],
    [{ method: "terminal", cardLast4: "4242" }, "Carte •••• 4242"],
    [{ method: "terminal", cardLast4: null }, "Carte bancaire"],
    [{ method: "meal_voucher", cardLast4: null, schemeLabel: "Swile" }, "Swile"],
    [{ method: "holiday_voucher", cardLast4: null }, "Chèque-vacances"],
  ] as const)("tender %j reads %s", (p, text) => expect(tenderLabel(t, { key: "pay-0", amountCents: 1, ...p })).toBe(text));

  it("names the heading by stage, then by kind", () => {
    expect(headingFor(t, "payment", "exchange")).toBe("Échange");
    expect(headingFor(t, "payment", "sale")).toBe("Votre paiement");
    expect(headingFor(t, null, "balance")).toBe("Solde de votre commande");
    expect(headingFor(t, "thanks", "sale")).toBeNull();
  });
});

describe("done screen content", () => {
  const done = (receipt: Partial<DoneScreen["receipt"]>): DoneScreen => ({
    type: "done",
    doneId: "sale-1",
    kind: "sale",
    receiptNumber: "1",
    totalTtcCents: 100,
    changeCents: 0,
    creditNote: null,
    receipt: { offered: ["none", "print", "email", "qr"], mode: null, qrUrl: null, email: null, consentOffered: false, ...receipt },
  });
  const local = { choseEmail: false, answered: false, address: null, consent: false, editing: false, backedOut: false, qrClosed: false };

  it.each([
    ["a QR link", { qrUrl: "https://r.example/1" }, {}, "qr"],
    ["a QR link closed", { qrUrl: "https://r.example/1" }, { qrClosed: true }, "thanks"],
    ["a QR being made", { mode: "qr" }, {}, "waiting"],
    ["e-mail chosen at the till", { mode: "email" }, {}, "form"],
    ["e-mail chosen, customer backed out", { mode: "email" }, { backedOut: true }, "waiting"],
    ["e-mail answered, nothing yet", { mode: "email" }, { answered: true }, "checking"],
    ["e-mail sent", { mode: "email", email: { address: "a@b.fr", state: "sent" } }, {}, "sent"],
    ["e-mail failed, edit asked", { mode: "email", email: { address: "a@b.fr", state: "failed" } }, { editing: true }, "form"],
    ["e-mail sending, edit asked", { mode: "email", email: { address: "a@b.fr", state: "sending" } }, { editing: true }, "waiting"],
    ["e-mail awaiting the cashier", { mode: "email", email: { address: "", state: "awaiting-cashier" } }, {}, "checking"],
    ["choice open", {}, {}, "choice"],
    ["e-mail picked on the display", {}, { choseEmail: true }, "form"],
    ["print picked", {}, { answered: true }, "waiting"],
    ["no choice offered", { offered: [] }, {}, "thanks"],
  ] as const)("%s", (_n, receipt, patch, view) => {
    expect(doneContent(done(receipt as Partial<DoneScreen["receipt"]>), { ...local, ...patch }).view).toBe(view);
  });
});

describe("self-entry submit", () => {
  const empty: SelfEntryDraft = { firstName: "", lastName: "", email: "", phoneCountry: "FR", phoneNational: "", marketingOptIn: false, field: "firstName" };

  it.each([
    ["nothing", {}, { ok: false, error: "empty" }],
    ["only spaces", { firstName: "  ", email: " " }, { ok: false, error: "empty" }],
    ["an incomplete address", { lastName: "Curie", email: "marie@" }, { ok: false, error: "email_invalid" }],
  ])("refuses %s", (_n, patch, out) => expect(checkSubmit({ ...empty, ...patch }, "fr")).toEqual(out));

  it("accepts a phone alone and hands the names over capitalised and trimmed", () => {
    expect(checkSubmit({ ...empty, phoneNational: " 06 12 34 56 78 " }, "fr")).toEqual({ ok: true, draft: { ...empty, phoneNational: "06 12 34 56 78" } });
    const r = checkSubmit({ ...empty, firstName: " jean-luc ", lastName: "d'arc", email: " j@x.fr " }, "fr");
    expect(r).toEqual({ ok: true, draft: { ...empty, firstName: "Jean-Luc", lastName: "D'Arc", email: "j@x.fr" } });
  });

  it("recaps the number as typed in the shop's country, else in international form", () => {
    const d = { ...empty, firstName: "Ann", lastName: "Lee", phoneNational: "0470 12 34 56", phoneCountry: "BE" };
    expect(recapLines(d, "BE")).toEqual(["Ann Lee", "0470 12 34 56"]);
    expect(recapLines(d, "FR")).toEqual(["Ann Lee", "+32 470 12 34 56"]);
  });
});
