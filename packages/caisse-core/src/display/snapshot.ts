import type { CustomerDisplaySettings } from "./settings";

// What a display shows: always the whole screen, never a difference.

export type TicketKind = "sale" | "return" | "exchange" | "balance" | "deposit" | "conversion";
export const TICKET_KINDS: readonly TicketKind[] = ["sale", "return", "exchange", "balance", "deposit", "conversion"];

export type SignatureKind =
  | "work_order_intake"
  | "quote_acceptance"
  | "work_order_pickup"
  | "bike_handover"
  | "equipment_handover"
  | "trade_in_attestation";
export const SIGNATURE_KINDS: readonly SignatureKind[] = [
  "work_order_intake",
  "quote_acceptance",
  "work_order_pickup",
  "bike_handover",
  "equipment_handover",
  "trade_in_attestation",
];

export type DisplayLineRole = "article" | "balance" | "deposit";

export interface DisplayLine {
  key: string;
  label: string;
  role: DisplayLineRole;
  quantity: number;
  unitTtcCents: number | null;
  referenceUnitTtcCents?: number;
  grossTtcCents: number;
  reductionCents: number;
  netTtcCents: number;
}

export type DisplayReductionKind = "promo_code" | "manual_discount" | "deposit_paid";

export interface DisplayReduction {
  kind: DisplayReductionKind;
  label: string;
  amountCents: number;
}

export interface DisplayTotals {
  reductions: DisplayReduction[];
  ecoPartCents: number;
  subtotalCents: number;
  totalTtcCents: number;
}

export interface ReturnedSummary {
  refundCents: number;
  newTotalCents: number | null;
  toCollectCents: number | null;
  owedCents: number;
}

export interface TradeInObject {
  key: string;
  label: string;
  valueCents: number;
}

export interface TradeInSummary {
  objects: TradeInObject[];
  toCollectCents: number;
}

export type DisplayPaymentMethod =
  | "cash"
  | "card"
  | "terminal"
  | "check"
  | "meal_voucher"
  | "holiday_voucher"
  | "transfer"
  | "credit_note"
  | "gift_card"
  | "local_currency"
  | "voucher"
  | "app_payment"
  | "cash_rounding"
  | "trade_in";

export interface DisplayPaymentLine {
  key: string;
  method: DisplayPaymentMethod;
  amountCents: number;
  cardLast4: string | null;
  cardBrand?: string;
  schemeLabel?: string;
}

export type ReceiptMode = "none" | "print" | "email" | "qr";
export type ReceiptEmailState = "awaiting-cashier" | "sending" | "sent" | "failed";

export interface ReceiptOffer {
  offered: ReceiptMode[];
  mode: ReceiptMode | null;
  qrUrl: string | null;
  email: { address: string; state: ReceiptEmailState } | null;
  consentOffered: boolean;
}

export type SelfEntryField = "firstName" | "lastName" | "email" | "phone";
export const SELF_ENTRY_FIELDS: readonly SelfEntryField[] = ["firstName", "lastName", "email", "phone"];

export interface SelfEntryDraft {
  firstName: string;
  lastName: string;
  email: string;
  phoneCountry: string;
  phoneNational: string;
  marketingOptIn: boolean;
  field: SelfEntryField;
}

export interface IdleScreen {
  type: "idle";
}

export interface CartScreen {
  type: "cart";
  kind: TicketKind;
  lines: DisplayLine[];
  totals: DisplayTotals;
  returned?: ReturnedSummary;
  tradeIn?: TradeInSummary;
}

export interface PaymentScreen extends Omit<CartScreen, "type"> {
  type: "payment";
  dueCents: number;
  paidCents: number;
  remainingCents: number;
  changeCents: number;
  receivedCents: number;
  terminalPending: boolean;
  terminalPendingCents: number;
  payments: DisplayPaymentLine[];
}

export interface DoneScreen {
  type: "done";
  doneId: string;
  kind: TicketKind;
  receiptNumber: string;
  totalTtcCents: number;
  changeCents: number;
  creditNote: { code: string; remainingCents: number } | null;
  tradeInReturned?: string[];
  receipt: ReceiptOffer;
}

export interface SelfEntryScreen {
  type: "self-entry";
  entryId: string;
  waiting: boolean;
  phoneCountry: string;
  draft?: SelfEntryDraft;
}

export type CardWaitPurpose = "caution_hold" | "caution_saved";

export interface CardWaitScreen {
  type: "card-wait";
  requestId: string;
  purpose: CardWaitPurpose;
  amountCents: number;
}

export interface SignatureScreen {
  type: "signature";
  requestId: string;
  kind: SignatureKind;
  locale: string;
  title: string;
  summary: string[];
  consentText: string;
  signerName: string;
  guardianName?: string;
  waiting: boolean;
}

export type DisplayScreen =
  | IdleScreen
  | CartScreen
  | PaymentScreen
  | DoneScreen
  | SelfEntryScreen
  | CardWaitScreen
  | SignatureScreen;

export type DisplayScreenType = DisplayScreen["type"];
export const DISPLAY_SCREEN_TYPES: readonly DisplayScreenType[] = [
  "idle",
  "cart",
  "payment",
  "done",
  "self-entry",
  "card-wait",
  "signature",
];

export interface DisplayShop {
  name: string;
  logoUrl: string | null;
  settings: CustomerDisplaySettings;
}

export interface DisplayMoney {
  currency: string;
  locale: string | null;
  legalCountryCode: string | null;
}

export interface DisplaySnapshot {
  shop: DisplayShop;
  money: DisplayMoney;
  screen: DisplayScreen;
}

// Entry identifiers name what an upstream message answers.
export function saleDoneId(receiptNumber: string): string {
  return `sale-${receiptNumber}`;
}

export function returnDoneId(receiptNumber: string, issuedAtMs: number): string {
  return `return-${receiptNumber}-${issuedAtMs}`;
}

export function lineKey(position: number): string {
  return `line-${position}`;
}
