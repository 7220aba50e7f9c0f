// Stand-in for the sales screen's ticket: just the state the shell and the
// customer display read, with plain actions. A later subsystem replaces this
// folder; the display issues extend this same module.
import type { TicketContext } from "@pelzo/caisse-core";
import { createStore, useStore } from "../../shell/store";
import type { TicketActivity } from "../../shell/activity";
import type { SalesDisplayState, WirePaymentLine } from "../../customer-display/driver";
import type { DisplayInputPaymentLine, ReturnSuccess } from "../../customer-display/screenBuilder";

export interface CartLine {
  product_name: string;
  variant_label?: string | null;
  custom_label?: string | null;
  quantity: number;
  unit_ttc_cents: number;
  /** The line's own discount. */
  line_discount_cents?: number;
  /** A reference unit price a price rule strikes through. */
  referenceUnitTtcCents?: number | null;
  eco_part_cents?: number;
}

export type PaymentMethod = DisplayInputPaymentLine["method"];
export type PaymentLine = DisplayInputPaymentLine;

export interface TradeInDraft {
  label: string;
  valueCents: number | null;
}

export interface TicketState {
  cart: CartLine[];
  context: TicketContext | null;
  /** What an order being converted still asks for. */
  conversionDueCents: number;
  /** Value of the items a return takes back. */
  returnRefundCents: number;
  /** The return is refunded as a credit note. */
  returnAsCreditNote: boolean;
  paymentPanelShown: boolean;
  /** A card-terminal capture is waiting for the terminal. */
  cardCapturePending: boolean;
  terminalPendingCents: number;
  paymentLines: PaymentLine[];
  cashRoundingCents: number;
  customer: { id: string; name: string; email: string | null } | null;
  /** A ticket-wide discount in cents, or null. */
  discountCents: number | null;
  promo: { code: string; amountCents: number } | null;
  tradeIns: TradeInDraft[];
  saleSuccess: { receiptNumber: string; capturedTtc: number; capturedChangeCents: number } | null;
  returnSuccess: ReturnSuccess | null;
  /** The customer of the sale or return just finished, for its receipt. */
  successCustomer: TicketState["customer"];
  quoteSuccess: boolean;
  /** Counts the receipts made on this page, for their numbers. */
  receiptCount: number;
}

export const EMPTY_TICKET_STATE: TicketState = {
  cart: [],
  context: null,
  conversionDueCents: 0,
  returnRefundCents: 0,
  returnAsCreditNote: false,
  paymentPanelShown: false,
  cardCapturePending: false,
  terminalPendingCents: 0,
  paymentLines: [],
  cashRoundingCents: 0,
  customer: null,
  discountCents: null,
  promo: null,
  tradeIns: [],
  saleSuccess: null,
  returnSuccess: null,
  successCustomer: null,
  quoteSuccess: false,
  receiptCount: 0,
};

export const ticket = createStore<TicketState>(EMPTY_TICKET_STATE);

const update = (change: (t: TicketState) => Partial<TicketState>) => {
  const current = ticket.get();
  // Any change to the ticket ends what the last success showed.
  ticket.set({ ...current, saleSuccess: null, returnSuccess: null, successCustomer: null, quoteSuccess: false, ...change(current) });
};

const SAMPLE_LINES: CartLine[] = [
  { product_name: "Chambre à air 700x25", quantity: 1, unit_ttc_cents: 890 },
  { product_name: "Patins de frein", variant_label: "Route", quantity: 2, unit_ttc_cents: 1250 },
  { product_name: "Bidon 750 ml", quantity: 1, unit_ttc_cents: 690 },
];

export const SAMPLE_CONTEXTS: Record<TicketContext["kind"], TicketContext> = {
  balance: { kind: "balance", label: { productName: "Location VTT", variantLabel: "Week-end" }, payCents: 4500 },
  deposit: { kind: "deposit", amountCents: 30000 },
  conversion: {
    kind: "conversion",
    lines: [
      { label: "Vélo de ville", quantity: 1, line_ttc_cents: 54900 },
      { label: "Panier avant", quantity: 1, line_ttc_cents: 3500 },
    ],
  },
  return: { kind: "return" },
  quote_edit: { kind: "quote_edit" },
  special_order: { kind: "special_order" },
};

const nextReceipt = (t: TicketState, prefix: string) => `${prefix}-${String(t.receiptCount + 1).padStart(4, "0")}`;

export const ticketActions = {
  addLine(line?: CartLine) {
    update((t) => ({ cart: [...t.cart, line ?? SAMPLE_LINES[t.cart.length % SAMPLE_LINES.length]!] }));
  },
  /** A discount on the first line, in percent of its gross. */
  discountFirstLine(percent: number) {
    update((t) => ({
      cart: t.cart.map((l, i) =>
        i === 0 ? { ...l, line_discount_cents: Math.round((l.quantity * l.unit_ttc_cents * percent) / 100) } : l,
      ),
    }));
  },
  empty() {
    ticket.set({ ...EMPTY_TICKET_STATE, receiptCount: ticket.get().receiptCount });
  },
  setContext(kind: TicketContext["kind"] | null) {
    update(() => ({
      context: kind === null ? null : SAMPLE_CONTEXTS[kind],
      conversionDueCents: kind === "conversion" ? 38400 : 0,
      returnRefundCents: kind === "return" ? 2500 : 0,
    }));
  },
  setReturnAsCreditNote(on: boolean) {
    update(() => ({ returnAsCreditNote: on }));
  },
  openPayment() {
    update(() => ({ paymentPanelShown: true }));
  },
  closePayment() {
    update(() => ({ paymentPanelShown: false, paymentLines: [], cardCapturePending: false, terminalPendingCents: 0 }));
  },
  addPaymentLine(line?: PaymentLine) {
    update((t) => ({ paymentLines: [...t.paymentLines, line ?? { method: "cash", amountCents: remainingCents(t) }] }));
  },
  /** Cash handed over: the part above what is due is change. */
  addCash(receivedCents: number) {
    update((t) => ({
      paymentLines: [...t.paymentLines, { method: "cash", amountCents: Math.min(receivedCents, remainingCents(t)), receivedCents }],
    }));
  },
  setCardCapturePending(pending: boolean) {
    update((t) => ({ cardCapturePending: pending, terminalPendingCents: pending ? remainingCents(t) : 0 }));
  },
  setCashRounding(cents: number) {
    update(() => ({ cashRoundingCents: cents }));
  },
  setCustomer(customer: TicketState["customer"]) {
    update(() => ({ customer }));
  },
  setDiscount(discountCents: number | null) {
    update(() => ({ discountCents }));
  },
  setPromo(promo: TicketState["promo"]) {
    update(() => ({ promo }));
  },
  addTradeIn(draft: TradeInDraft) {
    update((t) => ({ tradeIns: [...t.tradeIns, draft] }));
  },
  completeSale() {
    const t = ticket.get();
    const receiptNumber = nextReceipt(t, "T1");
    ticket.set({
      ...EMPTY_TICKET_STATE,
      receiptCount: t.receiptCount + 1,
      successCustomer: t.customer,
      saleSuccess: { receiptNumber, capturedTtc: totalCents(t), capturedChangeCents: changeCents(t) },
    });
  },
  completeReturn() {
    const t = ticket.get();
    const receiptNumber = nextReceipt(t, "R1");
    const exchange = exchangeOf(t);
    const returnSuccess: ReturnSuccess = {
      receiptNumber,
      issuedAt: new Date().toISOString(),
      amountCents: t.returnRefundCents,
      exchange: exchange
        ? { receiptNumber: `T1-${String(t.receiptCount + 1).padStart(4, "0")}`, totalCents: exchange.newTotalCents, changeCents: changeCents(t) }
        : null,
      creditNote: t.returnAsCreditNote ? { code: `AV-${receiptNumber}`, remainingCents: t.returnRefundCents } : null,
      giftCard: {
        tradeInUnwound: completeTradeIns(t).map((d) => ({ kind: "trade_in_return", label: d.label, amount_cents: d.valueCents })),
      },
    };
    ticket.set({ ...EMPTY_TICKET_STATE, receiptCount: t.receiptCount + 1, successCustomer: t.customer, returnSuccess });
  },
  saveQuote() {
    ticket.set({ ...EMPTY_TICKET_STATE, receiptCount: ticket.get().receiptCount, quoteSuccess: true });
  },
};

const sum = (xs: readonly number[]) => xs.reduce((s, x) => s + x, 0);

export function pricingOf(t: TicketState): SalesDisplayState["pricing"] {
  const lines = t.cart.map((l) => ({ grossTtcCents: l.quantity * l.unit_ttc_cents, lineDiscountCents: l.line_discount_cents ?? 0 }));
  const adjustments = [
    ...(t.discountCents ? [{ kind: "manual_discount", label: null, amountCents: t.discountCents }] : []),
    ...(t.promo ? [{ kind: "promo_code", label: t.promo.code, amountCents: t.promo.amountCents }] : []),
  ];
  const cartNet = sum(lines.map((l) => l.grossTtcCents - l.lineDiscountCents));
  const context = t.context;
  const contextCents =
    context?.kind === "balance" ? context.payCents
    : context?.kind === "deposit" ? context.amountCents
    : context?.kind === "conversion" ? t.conversionDueCents
    : 0;
  return {
    lines,
    adjustments,
    totalTtcCents: Math.max(0, cartNet + contextCents - sum(adjustments.map((a) => a.amountCents))),
    totalEcoPartTtcCents: sum(t.cart.map((l) => (l.eco_part_cents ?? 0) * l.quantity)),
  };
}

export function totalCents(t: TicketState): number {
  return pricingOf(t).totalTtcCents;
}

function completeTradeIns(t: TicketState): Array<{ label: string; valueCents: number }> {
  return t.tradeIns.filter((d) => d.label.trim() !== "" && d.valueCents !== null && d.valueCents > 0) as Array<{ label: string; valueCents: number }>;
}

function exchangeOf(t: TicketState) {
  if (t.context?.kind !== "return" || t.cart.length === 0) return null;
  const newTotalCents = totalCents(t);
  return {
    newTotalCents,
    toCollectCents: Math.max(0, newTotalCents - t.returnRefundCents),
    owedCents: Math.max(0, t.returnRefundCents - newTotalCents),
  };
}

/** What the customer pays, once returns and trade-ins are deducted. */
export function dueCents(t: TicketState): number {
  if (t.context?.kind === "return") return exchangeOf(t)?.toCollectCents ?? 0;
  return Math.max(0, totalCents(t) - sum(completeTradeIns(t).map((d) => d.valueCents)));
}

export const paidCents = (t: TicketState) => sum(t.paymentLines.map((l) => l.amountCents));
export const remainingCents = (t: TicketState) => Math.max(0, dueCents(t) - paidCents(t));
export const changeCents = (t: TicketState) =>
  sum(t.paymentLines.map((l) => (l.method === "cash" && typeof l.receivedCents === "number" ? l.receivedCents - l.amountCents : 0)));

/** The payment lines as the backend takes them, with the cash rounding line of an open panel. */
export function wirePaymentLines(t: TicketState): WirePaymentLine[] {
  const lines: WirePaymentLine[] = t.paymentLines.map((l) => ({ method: l.method, amount_cents: l.amountCents }));
  if (t.paymentPanelShown && lines.length > 0 && t.cashRoundingCents !== 0) {
    lines.push({ method: "cash_rounding", amount_cents: t.cashRoundingCents });
  }
  return lines;
}

/** What the customer display reads of the sales screen. */
export function salesDisplayStateOf(t: TicketState): SalesDisplayState {
  const exchange = exchangeOf(t);
  return {
    ticket: { cart: t.cart, context: t.context },
    pricing: pricingOf(t),
    payment: {
      open: t.paymentPanelShown,
      lines: t.paymentLines,
      dueCents: dueCents(t),
      paidCents: paidCents(t),
      remainingCents: remainingCents(t),
      changeCents: changeCents(t),
      terminalPending: t.cardCapturePending,
      terminalPendingCents: t.cardCapturePending ? t.terminalPendingCents : 0,
      wireLines: wirePaymentLines(t),
    },
    returnPanel: t.context?.kind === "return" ? { refundCents: t.returnRefundCents, exchange } : null,
    tradeIn: { objects: completeTradeIns(t), toCollectCents: dueCents(t) },
    saleSuccess: t.saleSuccess,
    returnSuccess: t.returnSuccess,
    quoteSuccess: t.quoteSuccess,
  };
}

/** What tillActivity reads of the ticket. */
export function ticketActivityOf(t: TicketState): TicketActivity {
  return {
    lineCount: t.cart.length,
    cardCapturePending: t.cardCapturePending,
    hasContext: t.context !== null,
    paymentPanelShown: t.paymentPanelShown,
    paymentLineCount: t.paymentLines.length,
    hasCustomer: t.customer !== null,
    hasDiscount: t.discountCents !== null && t.discountCents !== 0,
    hasPromoCode: t.promo !== null,
    hasNote: false,
    hasUnitMarking: false,
  };
}

export function useTicketState(): TicketState {
  return useStore(ticket);
}
