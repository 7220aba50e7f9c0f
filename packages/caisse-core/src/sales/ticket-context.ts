// What the sales screen may be settling beside the plain cart, and how the
// customer display presents each kind.

export type TicketContextKind = "balance" | "deposit" | "conversion" | "return" | "quote_edit" | "special_order";

export interface TicketContextPolicy {
  displayKind: "own" | "sale";
  displayRows: "cart" | "cart_and_context";
}

export const TICKET_CONTEXT_POLICY: Readonly<Record<TicketContextKind, TicketContextPolicy>> = Object.freeze({
  balance: { displayKind: "own", displayRows: "cart_and_context" },
  deposit: { displayKind: "own", displayRows: "cart_and_context" },
  conversion: { displayKind: "own", displayRows: "cart_and_context" },
  return: { displayKind: "own", displayRows: "cart" },
  quote_edit: { displayKind: "sale", displayRows: "cart" },
  special_order: { displayKind: "sale", displayRows: "cart" },
});

export interface ConversionLine {
  label: string;
  quantity: number;
  line_ttc_cents: number;
}

export type TicketContext =
  | { kind: "balance"; label: { productName: string; variantLabel?: string | null }; payCents: number }
  | { kind: "deposit"; amountCents: number }
  | { kind: "conversion"; lines: readonly ConversionLine[] }
  | { kind: "return" }
  | { kind: "quote_edit" }
  | { kind: "special_order" };
