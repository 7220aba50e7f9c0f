import { defaultCustomerDisplaySettings, type CustomerDisplaySettings } from "./settings";
import {
  DISPLAY_SCREEN_TYPES,
  SELF_ENTRY_FIELDS,
  SIGNATURE_KINDS,
  TICKET_KINDS,
  type CartScreen,
  type DisplayLine,
  type DisplayMoney,
  type DisplayPaymentLine,
  type DisplayReduction,
  type DisplayScreen,
  type DisplayShop,
  type DisplayTotals,
  type ReceiptOffer,
  type ReturnedSummary,
  type SelfEntryDraft,
  type TradeInSummary,
} from "./snapshot";

// Checks what a display received before it draws anything: a till of another
// version, or a broken relay, must give the idle screen, never an exception.
// Each reader answers the value typed, or null when a field is missing or wrong.

type Obj = Record<string, unknown>;

const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const isStr = (v: unknown): v is string => typeof v === "string";
const isInt = (v: unknown): v is number => typeof v === "number" && Number.isSafeInteger(v);
const isBool = (v: unknown): v is boolean => typeof v === "boolean";
const strOrNull = (v: unknown): v is string | null => v === null || isStr(v);
const intOrNull = (v: unknown): v is number | null => v === null || isInt(v);
const oneOf = <T extends string>(list: readonly T[], v: unknown): v is T => isStr(v) && (list as readonly string[]).includes(v);

function listOf<T>(v: unknown, read: (item: unknown) => T | null): T[] | null {
  if (!Array.isArray(v)) return null;
  const out: T[] = [];
  for (const item of v) {
    const r = read(item);
    if (r === null) return null;
    out.push(r);
  }
  return out;
}

export function readCustomerDisplaySettings(v: unknown): CustomerDisplaySettings | null {
  if (!isObj(v)) return null;
  const texts = ["welcomeLine1", "welcomeLine2", "thanksMessage", "reviewUrl", "reviewCaption"] as const;
  const flags = ["offerSelfEntry", "offerLanguageMenu", "offerReceiptEmail", "offerReceiptQr"] as const;
  if (!texts.every((k) => strOrNull(v[k])) || !flags.every((k) => isBool(v[k]))) return null;
  return {
    welcomeLine1: v.welcomeLine1 as string | null,
    welcomeLine2: v.welcomeLine2 as string | null,
    thanksMessage: v.thanksMessage as string | null,
    reviewUrl: v.reviewUrl as string | null,
    reviewCaption: v.reviewCaption as string | null,
    offerSelfEntry: v.offerSelfEntry as boolean,
    offerLanguageMenu: v.offerLanguageMenu as boolean,
    offerReceiptEmail: v.offerReceiptEmail as boolean,
    offerReceiptQr: v.offerReceiptQr as boolean,
  };
}

// Settings read field by field: a missing or wrong one takes its default, so
// a till with a newer or older record still gets its screens shown.
export function readSettingsOrDefaults(v: unknown): CustomerDisplaySettings {
  const out = defaultCustomerDisplaySettings();
  if (!isObj(v)) return out;
  for (const k of ["welcomeLine1", "welcomeLine2", "thanksMessage", "reviewUrl", "reviewCaption"] as const) if (strOrNull(v[k])) out[k] = v[k] as string | null;
  for (const k of ["offerSelfEntry", "offerLanguageMenu", "offerReceiptEmail", "offerReceiptQr"] as const) if (isBool(v[k])) out[k] = v[k] as boolean;
  if (out.reviewUrl === null) out.reviewCaption = null;
  return out;
}

export function readDisplayShop(v: unknown): DisplayShop | null {
  if (!isObj(v) || !isStr(v.name) || !strOrNull(v.logoUrl)) return null;
  return { name: v.name, logoUrl: v.logoUrl, settings: readSettingsOrDefaults(v.settings) };
}

export function readDisplayMoney(v: unknown): DisplayMoney | null {
  if (!isObj(v) || !isStr(v.currency) || !strOrNull(v.locale) || !strOrNull(v.legalCountryCode)) return null;
  return { currency: v.currency, locale: v.locale, legalCountryCode: v.legalCountryCode };
}

function readLine(v: unknown): DisplayLine | null {
  if (!isObj(v) || !isStr(v.key) || !isStr(v.label) || !oneOf(["article", "balance", "deposit"] as const, v.role)) return null;
  if (!isInt(v.quantity) || !intOrNull(v.unitTtcCents) || !isInt(v.grossTtcCents) || !isInt(v.reductionCents) || !isInt(v.netTtcCents))
    return null;
  if (v.referenceUnitTtcCents !== undefined && !isInt(v.referenceUnitTtcCents)) return null;
  const line: DisplayLine = {
    key: v.key,
    label: v.label,
    role: v.role,
    quantity: v.quantity,
    unitTtcCents: v.unitTtcCents,
    grossTtcCents: v.grossTtcCents,
    reductionCents: v.reductionCents,
    netTtcCents: v.netTtcCents,
  };
  if (v.referenceUnitTtcCents !== undefined) line.referenceUnitTtcCents = v.referenceUnitTtcCents;
  return line;
}

function readReduction(v: unknown): DisplayReduction | null {
  if (!isObj(v) || !oneOf(["promo_code", "manual_discount", "deposit_paid"] as const, v.kind) || !isStr(v.label) || !isInt(v.amountCents))
    return null;
  return { kind: v.kind, label: v.label, amountCents: v.amountCents };
}

function readTotals(v: unknown): DisplayTotals | null {
  if (!isObj(v) || !isInt(v.ecoPartCents) || !isInt(v.subtotalCents) || !isInt(v.totalTtcCents)) return null;
  const reductions = listOf(v.reductions, readReduction);
  return reductions ? { reductions, ecoPartCents: v.ecoPartCents, subtotalCents: v.subtotalCents, totalTtcCents: v.totalTtcCents } : null;
}

function readReturned(v: unknown): ReturnedSummary | null {
  if (!isObj(v) || !isInt(v.refundCents) || !intOrNull(v.newTotalCents) || !intOrNull(v.toCollectCents) || !isInt(v.owedCents)) return null;
  return { refundCents: v.refundCents, newTotalCents: v.newTotalCents, toCollectCents: v.toCollectCents, owedCents: v.owedCents };
}

function readTradeIn(v: unknown): TradeInSummary | null {
  if (!isObj(v) || !isInt(v.toCollectCents)) return null;
  const objects = listOf(v.objects, (o) =>
    isObj(o) && isStr(o.key) && isStr(o.label) && isInt(o.valueCents) ? { key: o.key, label: o.label, valueCents: o.valueCents } : null,
  );
  return objects ? { objects, toCollectCents: v.toCollectCents } : null;
}

const PAYMENT_METHODS = [
  "cash", "card", "terminal", "check", "meal_voucher", "holiday_voucher", "transfer", "credit_note",
  "gift_card", "local_currency", "voucher", "app_payment", "cash_rounding", "trade_in",
] as const;

function readPaymentLine(v: unknown): DisplayPaymentLine | null {
  if (!isObj(v) || !isStr(v.key) || !oneOf(PAYMENT_METHODS, v.method) || !isInt(v.amountCents)) return null;
  const last4 = v.cardLast4 ?? null;
  if (last4 !== null && !(isStr(last4) && /^[0-9]{4}$/.test(last4))) return null;
  if ((v.cardBrand !== undefined && !isStr(v.cardBrand)) || (v.schemeLabel !== undefined && !isStr(v.schemeLabel))) return null;
  const line: DisplayPaymentLine = { key: v.key, method: v.method, amountCents: v.amountCents, cardLast4: last4 };
  if (isStr(v.cardBrand)) line.cardBrand = v.cardBrand;
  if (isStr(v.schemeLabel)) line.schemeLabel = v.schemeLabel;
  return line;
}

const RECEIPT_MODES = ["none", "print", "email", "qr"] as const;

function readReceipt(v: unknown): ReceiptOffer | null {
  if (!isObj(v) || !strOrNull(v.qrUrl) || !isBool(v.consentOffered)) return null;
  if (v.mode !== null && !oneOf(RECEIPT_MODES, v.mode)) return null;
  const offered = listOf(v.offered, (m) => (oneOf(RECEIPT_MODES, m) ? m : null));
  if (!offered) return null;
  let email: ReceiptOffer["email"] = null;
  if (v.email !== null && v.email !== undefined) {
    const e = v.email;
    if (!isObj(e) || !isStr(e.address) || !oneOf(["awaiting-cashier", "sending", "sent", "failed"] as const, e.state)) return null;
    email = { address: e.address, state: e.state };
  }
  return { offered, mode: v.mode as ReceiptOffer["mode"], qrUrl: v.qrUrl, email, consentOffered: v.consentOffered };
}

export function readSelfEntryDraft(v: unknown): SelfEntryDraft | null {
  if (!isObj(v)) return null;
  if (![v.firstName, v.lastName, v.email, v.phoneCountry, v.phoneNational].every(isStr)) return null;
  if (!isBool(v.marketingOptIn) || !oneOf(SELF_ENTRY_FIELDS, v.field)) return null;
  return {
    firstName: v.firstName as string,
    lastName: v.lastName as string,
    email: v.email as string,
    phoneCountry: v.phoneCountry as string,
    phoneNational: v.phoneNational as string,
    marketingOptIn: v.marketingOptIn,
    field: v.field,
  };
}

function readCartParts(v: Obj): Omit<CartScreen, "type"> | null {
  if (!oneOf(TICKET_KINDS, v.kind)) return null;
  const lines = listOf(v.lines, readLine);
  const totals = readTotals(v.totals);
  if (!lines || !totals) return null;
  const out: Omit<CartScreen, "type"> = { kind: v.kind, lines, totals };
  if (v.returned !== undefined && v.returned !== null) {
    const returned = readReturned(v.returned);
    if (!returned) return null;
    out.returned = returned;
  }
  if (v.tradeIn !== undefined && v.tradeIn !== null) {
    const tradeIn = readTradeIn(v.tradeIn);
    if (!tradeIn) return null;
    out.tradeIn = tradeIn;
  }
  return out;
}

export function readDisplayScreen(v: unknown): DisplayScreen | null {
  if (!isObj(v) || !oneOf(DISPLAY_SCREEN_TYPES, v.type)) return null;
  switch (v.type) {
    case "idle":
      return { type: "idle" };
    case "cart": {
      const parts = readCartParts(v);
      return parts ? { type: "cart", ...parts } : null;
    }
    case "payment": {
      const parts = readCartParts(v);
      const ints = ["dueCents", "paidCents", "remainingCents", "changeCents", "receivedCents", "terminalPendingCents"] as const;
      if (!parts || !ints.every((k) => isInt(v[k])) || !isBool(v.terminalPending)) return null;
      const payments = listOf(v.payments, readPaymentLine);
      if (!payments) return null;
      return {
        type: "payment",
        ...parts,
        dueCents: v.dueCents as number,
        paidCents: v.paidCents as number,
        remainingCents: v.remainingCents as number,
        changeCents: v.changeCents as number,
        receivedCents: v.receivedCents as number,
        terminalPending: v.terminalPending,
        terminalPendingCents: v.terminalPendingCents as number,
        payments,
      };
    }
    case "done": {
      if (!isStr(v.doneId) || !oneOf(TICKET_KINDS, v.kind) || !isStr(v.receiptNumber) || !isInt(v.totalTtcCents) || !isInt(v.changeCents))
        return null;
      let creditNote: { code: string; remainingCents: number } | null = null;
      if (v.creditNote !== null && v.creditNote !== undefined) {
        const c = v.creditNote;
        if (!isObj(c) || !isStr(c.code) || !isInt(c.remainingCents)) return null;
        creditNote = { code: c.code, remainingCents: c.remainingCents };
      }
      const receipt = readReceipt(v.receipt);
      if (!receipt) return null;
      const screen: DisplayScreen = {
        type: "done",
        doneId: v.doneId,
        kind: v.kind,
        receiptNumber: v.receiptNumber,
        totalTtcCents: v.totalTtcCents,
        changeCents: v.changeCents,
        creditNote,
        receipt,
      };
      if (v.tradeInReturned !== undefined) {
        const labels = listOf(v.tradeInReturned, (s) => (isStr(s) ? s : null));
        if (!labels) return null;
        if (labels.length > 0) screen.tradeInReturned = labels;
      }
      return screen;
    }
    case "self-entry": {
      if (!isStr(v.entryId) || !isBool(v.waiting) || !isStr(v.phoneCountry)) return null;
      const screen: DisplayScreen = { type: "self-entry", entryId: v.entryId, waiting: v.waiting, phoneCountry: v.phoneCountry };
      if (v.draft !== undefined && v.draft !== null) {
        const draft = readSelfEntryDraft(v.draft);
        if (!draft) return null;
        screen.draft = draft;
      }
      return screen;
    }
    case "card-wait":
      if (!isStr(v.requestId) || !oneOf(["caution_hold", "caution_saved"] as const, v.purpose) || !isInt(v.amountCents)) return null;
      return { type: "card-wait", requestId: v.requestId, purpose: v.purpose, amountCents: v.amountCents };
    case "signature": {
      if (!isStr(v.requestId) || !oneOf(SIGNATURE_KINDS, v.kind) || !isStr(v.locale) || !isStr(v.title)) return null;
      if (!isStr(v.consentText) || !isStr(v.signerName) || !isBool(v.waiting)) return null;
      const summary = listOf(v.summary, (s) => (isStr(s) ? s : null));
      if (!summary) return null;
      if (v.guardianName !== undefined && v.guardianName !== null && !isStr(v.guardianName)) return null;
      const screen: DisplayScreen = {
        type: "signature",
        requestId: v.requestId,
        kind: v.kind,
        locale: v.locale,
        title: v.title,
        summary,
        consentText: v.consentText,
        signerName: v.signerName,
        waiting: v.waiting,
      };
      if (isStr(v.guardianName)) screen.guardianName = v.guardianName;
      return screen;
    }
  }
}

// The snapshot read part by part, so a display can keep a good shop when only
// the screen is unreadable.
export interface ReadSnapshot {
  shop: DisplayShop | null;
  money: DisplayMoney | null;
  screen: DisplayScreen | null;
}

export function readDisplaySnapshotParts(v: unknown): ReadSnapshot {
  if (!isObj(v)) return { shop: null, money: null, screen: null };
  return { shop: readDisplayShop(v.shop), money: readDisplayMoney(v.money), screen: readDisplayScreen(v.screen) };
}
