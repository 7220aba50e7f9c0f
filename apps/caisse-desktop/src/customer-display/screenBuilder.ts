import {
  defaultCustomerDisplaySettings,
  isReviewUrl,
  lineDisplayName,
  returnDoneId,
  saleDoneId,
  schemeDisplayName,
  TICKET_CONTEXT_POLICY,
  type CustomerDisplaySettings,
  type DisplayLine,
  type DisplayPaymentLine,
  type DisplayPaymentMethod,
  type DisplayReduction,
  type DisplayScreen,
  type NamedLine,
  type ReceiptMode,
  type ReceiptOffer,
  type TicketContext,
  type TicketKind,
} from "@pelzo/caisse-core";
import type { BaseScreen } from "./controller";

// The sales screen's state turned into the customer display's base screen.
// Pure: the driver hook assembles the input.

export interface DisplayCartLine extends NamedLine {
  quantity: number;
  unit_ttc_cents: number;
  referenceUnitTtcCents?: number | null;
}

export interface DisplayInputPaymentLine {
  method: Exclude<DisplayPaymentMethod, "cash_rounding" | "trade_in">;
  amountCents: number;
  receivedCents?: number | null;
  cardLast4?: string | null;
  cardBrand?: string | null;
  scheme?: string | null;
}

export interface DisplayScreenInput {
  ticket: { cart: readonly DisplayCartLine[]; context: TicketContext | null };
  pricing: {
    lines: ReadonlyArray<{ grossTtcCents: number; lineDiscountCents: number } | undefined>;
    adjustments: ReadonlyArray<{ kind: string; label?: string | null; amountCents: number }>;
    totalTtcCents: number;
    totalEcoPartTtcCents: number;
  };
  payment: {
    open: boolean;
    lines: readonly DisplayInputPaymentLine[];
    dueCents: number;
    paidCents: number;
    remainingCents: number;
    changeCents: number;
    terminalPending: boolean;
    terminalPendingCents: number;
    cashRoundingCents: number;
  };
  returnPanel: {
    refundCents: number;
    exchange: { newTotalCents: number; toCollectCents: number | null; owedCents: number } | null;
  } | null;
  tradeIn: { objects: ReadonlyArray<{ label: string; valueCents: number }>; toCollectCents: number };
  saleSuccess: { receiptNumber: string; capturedTtc: number; capturedChangeCents: number } | null;
  returnSuccess: ReturnSuccess | null;
  quoteSuccess: boolean;
  doneKind: TicketKind;
  receipt: ReceiptOffer;
}

export interface ReturnSuccess {
  receiptNumber: string;
  /** An ISO date or milliseconds since the epoch. */
  issuedAt: string | number;
  amountCents: number;
  exchange: { receiptNumber: string; totalCents: number; changeCents: number } | null;
  creditNote: { code: string; remainingCents: number } | null;
  giftCard?: { tradeInUnwound?: ReadonlyArray<{ kind: string; label: string; amount_cents: number }> } | null;
}

export const CARD_BRAND_LABELS: Readonly<Record<string, string>> = Object.freeze({
  visa: "Visa",
  mastercard: "Mastercard",
  amex: "American Express",
  cartes_bancaires: "CB",
  discover: "Discover",
  diners: "Diners Club",
  jcb: "JCB",
  unionpay: "UnionPay",
  interac: "Interac",
  eftpos_au: "eftpos",
});

const own = (table: Readonly<Record<string, string>>, key: string) =>
  Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

function issuedAtMs(issuedAt: string | number): number {
  const ms = typeof issuedAt === "number" ? issuedAt : Date.parse(issuedAt);
  if (!Number.isFinite(ms)) throw new Error("customer display: a return without a readable issue time");
  return ms;
}

/** The done screen's id of a success, or null without one. */
export function successDoneId(input: Pick<DisplayScreenInput, "saleSuccess" | "returnSuccess">): string | null {
  if (input.saleSuccess) return saleDoneId(input.saleSuccess.receiptNumber);
  if (input.returnSuccess) return returnDoneId(input.returnSuccess.receiptNumber, issuedAtMs(input.returnSuccess.issuedAt));
  return null;
}

export function displayKindOf(context: TicketContext | null, returnPanel: DisplayScreenInput["returnPanel"]): TicketKind {
  if (context === null || TICKET_CONTEXT_POLICY[context.kind].displayKind === "sale") return "sale";
  if (context.kind === "return") return returnPanel?.exchange ? "exchange" : "return";
  return context.kind as TicketKind;
}

const single = (key: number, role: "balance" | "deposit", label: string, cents: number): DisplayLine => ({
  key: `line-${key}`,
  label,
  role,
  quantity: 1,
  unitTtcCents: null,
  grossTtcCents: cents,
  reductionCents: 0,
  netTtcCents: cents,
});

function cartPart(input: DisplayScreenInput) {
  const { cart, context } = input.ticket;
  const total = input.pricing.totalTtcCents;
  const lines: DisplayLine[] = cart.map((line, i) => {
    const pricing = input.pricing.lines[i];
    const gross = pricing?.grossTtcCents ?? 0;
    const reduction = pricing?.lineDiscountCents ?? 0;
    const row: DisplayLine = {
      key: `line-${i}`,
      label: lineDisplayName(line),
      role: "article",
      quantity: line.quantity,
      unitTtcCents: line.unit_ttc_cents,
      grossTtcCents: gross,
      reductionCents: reduction,
      netTtcCents: gross - reduction,
    };
    if (line.referenceUnitTtcCents !== null && line.referenceUnitTtcCents !== undefined) {
      row.referenceUnitTtcCents = line.referenceUnitTtcCents;
    }
    return row;
  });

  let depositPaid = 0;
  if (context !== null && TICKET_CONTEXT_POLICY[context.kind].displayRows === "cart_and_context") {
    if (context.kind === "balance") {
      const { productName, variantLabel } = context.label;
      lines.push(single(lines.length, "balance", variantLabel ? `${productName} - ${variantLabel}` : productName, context.payCents));
    } else if (context.kind === "deposit") {
      lines.push(single(lines.length, "deposit", "", context.amountCents));
    } else if (context.kind === "conversion") {
      const sum = context.lines.reduce((s, l) => s + l.line_ttc_cents, 0);
      if (sum < total) lines.push(single(lines.length, "balance", "", total));
      else {
        for (const l of context.lines) {
          lines.push({
            key: `line-${lines.length}`,
            label: l.label,
            role: "article",
            quantity: l.quantity,
            unitTtcCents: null,
            grossTtcCents: l.line_ttc_cents,
            reductionCents: 0,
            netTtcCents: l.line_ttc_cents,
          });
        }
        depositPaid = sum - total;
      }
    }
  }

  const reductions: DisplayReduction[] = input.pricing.adjustments
    .filter((a) => a.amountCents > 0)
    .map((a) =>
      a.kind === "promo_code"
        ? { kind: "promo_code", label: a.label ?? "", amountCents: a.amountCents }
        : { kind: "manual_discount", label: "", amountCents: a.amountCents },
    );
  if (depositPaid > 0) reductions.push({ kind: "deposit_paid", label: "", amountCents: depositPaid });

  const part: {
    kind: TicketKind;
    lines: DisplayLine[];
    totals: { reductions: DisplayReduction[]; ecoPartCents: number; subtotalCents: number; totalTtcCents: number };
    returned?: { refundCents: number; newTotalCents: number | null; toCollectCents: number | null; owedCents: number };
    tradeIn?: { objects: Array<{ key: string; label: string; valueCents: number }>; toCollectCents: number };
  } = {
    kind: displayKindOf(context, input.returnPanel),
    lines,
    totals: {
      reductions,
      ecoPartCents: input.pricing.totalEcoPartTtcCents,
      subtotalCents: total + reductions.reduce((s, r) => s + r.amountCents, 0),
      totalTtcCents: total,
    },
  };
  if (input.returnPanel) {
    const ex = input.returnPanel.exchange;
    part.returned = {
      refundCents: input.returnPanel.refundCents,
      newTotalCents: ex ? ex.newTotalCents : null,
      toCollectCents: ex ? ex.toCollectCents : null,
      owedCents: ex ? ex.owedCents : 0,
    };
  }
  if (input.tradeIn.objects.length > 0) {
    part.tradeIn = {
      objects: input.tradeIn.objects.map((o, i) => ({ key: `trade-in-${i}`, label: o.label, valueCents: o.valueCents })),
      toCollectCents: input.tradeIn.toCollectCents,
    };
  }
  return part;
}

function paymentRows(payment: DisplayScreenInput["payment"]): DisplayPaymentLine[] {
  const rows: DisplayPaymentLine[] = payment.lines.map((line, i) => {
    const row: DisplayPaymentLine = {
      key: `pay-${i}`,
      method: line.method,
      amountCents:
        line.method === "cash" && typeof line.receivedCents === "number" ? line.receivedCents : line.amountCents,
      cardLast4: typeof line.cardLast4 === "string" && /^[0-9]{4}$/.test(line.cardLast4) ? line.cardLast4 : null,
    };
    const brand = typeof line.cardBrand === "string" ? own(CARD_BRAND_LABELS, line.cardBrand.toLowerCase()) : undefined;
    if (brand !== undefined) row.cardBrand = brand;
    // A line without a scheme carries no label: displays refuse a null one.
    if (typeof line.scheme === "string" && line.scheme !== "") row.schemeLabel = schemeDisplayName(line.scheme);
    return row;
  });
  if (payment.cashRoundingCents !== 0) {
    rows.push({ key: `pay-${rows.length}`, method: "cash_rounding", amountCents: payment.cashRoundingCents, cardLast4: null });
  }
  return rows;
}

export function buildDisplayScreen(input: DisplayScreenInput): BaseScreen {
  if (input.saleSuccess) {
    const s = input.saleSuccess;
    return {
      type: "done",
      doneId: saleDoneId(s.receiptNumber),
      kind: input.doneKind,
      receiptNumber: s.receiptNumber,
      totalTtcCents: s.capturedTtc,
      changeCents: s.capturedChangeCents,
      creditNote: null,
      receipt: input.receipt,
    };
  }
  if (input.returnSuccess) {
    const r = input.returnSuccess;
    const givenBack = (r.giftCard?.tradeInUnwound ?? []).filter((e) => e.kind === "trade_in_return");
    const labels = givenBack.map((e) => e.label).filter((l) => typeof l === "string" && l !== "");
    const screen: DisplayScreen = {
      type: "done",
      doneId: returnDoneId(r.receiptNumber, issuedAtMs(r.issuedAt)),
      kind: r.exchange ? "exchange" : "return",
      receiptNumber: r.exchange ? r.exchange.receiptNumber : r.receiptNumber,
      totalTtcCents: r.exchange
        ? r.exchange.totalCents
        : Math.max(0, r.amountCents - givenBack.reduce((s, e) => s + e.amount_cents, 0)),
      changeCents: r.exchange ? r.exchange.changeCents : 0,
      creditNote: r.creditNote ? { code: r.creditNote.code, remainingCents: r.creditNote.remainingCents } : null,
      receipt: input.receipt,
    };
    if (labels.length > 0) screen.tradeInReturned = labels;
    return screen;
  }
  if (input.quoteSuccess || (input.ticket.cart.length === 0 && input.ticket.context === null)) return { type: "idle" };

  const cart = cartPart(input);
  if (!input.payment.open) return { type: "cart", ...cart };
  const p = input.payment;
  return {
    type: "payment",
    ...cart,
    dueCents: p.dueCents,
    paidCents: p.paidCents,
    remainingCents: p.remainingCents,
    changeCents: p.changeCents,
    receivedCents: p.paidCents + p.changeCents,
    terminalPending: p.terminalPending,
    terminalPendingCents: p.terminalPending ? p.terminalPendingCents : 0,
    payments: paymentRows(p),
  };
}

/** The shop's display record as snapshots carry it; null gives the defaults. */
export interface CustomerDisplayRecordInput {
  welcome_line_1?: string | null;
  welcome_line_2?: string | null;
  thanks_message?: string | null;
  review_url?: string | null;
  review_caption?: string | null;
  offer_self_entry?: boolean;
  offer_language_menu?: boolean;
  offer_receipt_email?: boolean;
  offer_receipt_qr?: boolean;
}

const trimmed = (v: unknown): string | null => {
  if (typeof v !== "string") return null;
  const t = v.trim();
  return t === "" ? null : t;
};

export function toDisplaySettings(record: CustomerDisplayRecordInput | null | undefined): CustomerDisplaySettings {
  if (!record) return defaultCustomerDisplaySettings();
  const url = trimmed(record.review_url);
  const reviewUrl = url !== null && isReviewUrl(url) ? url : null;
  const defaults = defaultCustomerDisplaySettings();
  const flag = (v: unknown, d: boolean) => (typeof v === "boolean" ? v : d);
  return {
    welcomeLine1: trimmed(record.welcome_line_1),
    welcomeLine2: trimmed(record.welcome_line_2),
    thanksMessage: trimmed(record.thanks_message),
    reviewUrl,
    reviewCaption: reviewUrl === null ? null : trimmed(record.review_caption),
    offerSelfEntry: flag(record.offer_self_entry, defaults.offerSelfEntry),
    offerLanguageMenu: flag(record.offer_language_menu, defaults.offerLanguageMenu),
    offerReceiptEmail: flag(record.offer_receipt_email, defaults.offerReceiptEmail),
    offerReceiptQr: flag(record.offer_receipt_qr, defaults.offerReceiptQr),
  };
}

export function offeredReceiptModes(canEmailDocuments: boolean, settings: CustomerDisplaySettings): ReceiptMode[] {
  const modes: ReceiptMode[] = ["none", "print"];
  if (canEmailDocuments && settings.offerReceiptEmail) modes.push("email");
  if (settings.offerReceiptQr) modes.push("qr");
  return modes;
}
