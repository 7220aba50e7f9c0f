/** The ways a sale can be paid. */
export const PAYMENT_METHODS = [
  "card",
  "cash",
  "check",
  "transfer",
  "gift_card",
  "store_credit",
  "meal_voucher",
  "other",
] as const;
export type PaymentMethod = (typeof PAYMENT_METHODS)[number];

export interface PaymentScheme {
  kind: PaymentMethod;
  displayName: string;
}

/** Card networks and voucher issuers, by slug; a payment names one when the terminal or the operator told it. */
export const PAYMENT_SCHEMES: Readonly<Record<string, PaymentScheme>> = {
  cb: { kind: "card", displayName: "CB" },
  visa: { kind: "card", displayName: "Visa" },
  mastercard: { kind: "card", displayName: "Mastercard" },
  maestro: { kind: "card", displayName: "Maestro" },
  amex: { kind: "card", displayName: "American Express" },
  vpay: { kind: "card", displayName: "V PAY" },
  bancontact: { kind: "card", displayName: "Bancontact" },
  girocard: { kind: "card", displayName: "girocard" },
  postfinance: { kind: "card", displayName: "PostFinance Card" },
  swile: { kind: "meal_voucher", displayName: "Swile" },
  edenred: { kind: "meal_voucher", displayName: "Ticket Restaurant" },
  pluxee: { kind: "meal_voucher", displayName: "Pluxee" },
  up: { kind: "meal_voucher", displayName: "Up Déjeuner" },
  bimpli: { kind: "meal_voucher", displayName: "Bimpli" },
  ancv: { kind: "check", displayName: "Chèque-Vacances" },
};

/** The scheme's name from the catalogue, else its code as given. */
export function schemeDisplayName(scheme: string): string {
  return Object.prototype.hasOwnProperty.call(PAYMENT_SCHEMES, scheme) ? PAYMENT_SCHEMES[scheme]!.displayName : scheme;
}
