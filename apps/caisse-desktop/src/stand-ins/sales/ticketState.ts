// Stand-in for the sales screen's ticket: just the state the shell and the
// customer display read, with plain actions. A later subsystem replaces this
// folder; the display issues extend this same module.
import { createStore, useStore } from "../../shell/store";
import type { TicketActivity } from "../../shell/activity";

export interface CartLine {
  product_name: string;
  variant_label?: string | null;
  custom_label?: string | null;
  quantity: number;
  unit_ttc_cents: number;
}

export type PaymentMethod = "cash" | "card" | "terminal" | "check";

export interface PaymentLine {
  method: PaymentMethod;
  amountCents: number;
}

export interface TicketState {
  cart: CartLine[];
  paymentPanelShown: boolean;
  /** A card-terminal capture is waiting for the terminal. */
  cardCapturePending: boolean;
  paymentLines: PaymentLine[];
  customer: { id: string; name: string } | null;
  /** A ticket-wide discount in cents, or null. */
  discountCents: number | null;
}

export const EMPTY_TICKET_STATE: TicketState = {
  cart: [],
  paymentPanelShown: false,
  cardCapturePending: false,
  paymentLines: [],
  customer: null,
  discountCents: null,
};

export const ticket = createStore<TicketState>(EMPTY_TICKET_STATE);

const update = (change: (t: TicketState) => Partial<TicketState>) => {
  const current = ticket.get();
  ticket.set({ ...current, ...change(current) });
};

const SAMPLE_LINES: CartLine[] = [
  { product_name: "Chambre à air 700x25", quantity: 1, unit_ttc_cents: 890 },
  { product_name: "Patins de frein", variant_label: "Route", quantity: 2, unit_ttc_cents: 1250 },
  { product_name: "Bidon 750 ml", quantity: 1, unit_ttc_cents: 690 },
];

export const ticketActions = {
  addLine(line?: CartLine) {
    update((t) => ({ cart: [...t.cart, line ?? SAMPLE_LINES[t.cart.length % SAMPLE_LINES.length]] }));
  },
  empty() {
    ticket.set(EMPTY_TICKET_STATE);
  },
  openPayment() {
    update(() => ({ paymentPanelShown: true }));
  },
  closePayment() {
    update(() => ({ paymentPanelShown: false, paymentLines: [], cardCapturePending: false }));
  },
  addPaymentLine(line?: PaymentLine) {
    update((t) => ({ paymentLines: [...t.paymentLines, line ?? { method: "cash", amountCents: totalCents(t) }] }));
  },
  setCardCapturePending(pending: boolean) {
    update(() => ({ cardCapturePending: pending }));
  },
  setCustomer(customer: TicketState["customer"]) {
    update(() => ({ customer }));
  },
  setDiscount(discountCents: number | null) {
    update(() => ({ discountCents }));
  },
};

export function totalCents(t: TicketState): number {
  const gross = t.cart.reduce((sum, l) => sum + l.quantity * l.unit_ttc_cents, 0);
  return Math.max(0, gross - (t.discountCents ?? 0));
}

/** What tillActivity reads of the ticket. */
export function ticketActivityOf(t: TicketState): TicketActivity {
  return {
    lineCount: t.cart.length,
    cardCapturePending: t.cardCapturePending,
    hasContext: false,
    paymentPanelShown: t.paymentPanelShown,
    paymentLineCount: t.paymentLines.length,
    hasCustomer: t.customer !== null,
    hasDiscount: t.discountCents !== null && t.discountCents !== 0,
    hasPromoCode: false,
    hasNote: false,
    hasUnitMarking: false,
  };
}

export function useTicketState(): TicketState {
  return useStore(ticket);
}
