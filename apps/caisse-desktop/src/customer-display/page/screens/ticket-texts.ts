import type { CartScreen, DisplayLine, DisplayPaymentLine, DisplayReduction, PaymentScreen, TicketKind } from "@pelzo/caisse-core";
import type { DisplayKey, Translate } from "../i18n";

export type Stage = "ticket" | "payment" | "thanks";

// The frame's heading line: by stage, else by the ticket's kind.
export function headingFor(t: Translate, stage: Stage | null, kind: TicketKind | null): string | null {
  if (stage === "thanks") return null;
  if (stage === "ticket") return t("heading_ticket");
  if (stage !== null) {
    if (kind === "return") return t("heading_return");
    if (kind === "exchange") return t("heading_exchange");
    return t("heading_payment");
  }
  const byKind: Record<TicketKind, DisplayKey> = {
    sale: "heading_sale",
    deposit: "heading_deposit",
    balance: "heading_balance",
    conversion: "heading_conversion",
    return: "heading_return",
    exchange: "heading_exchange",
  };
  return kind ? t(byKind[kind]) : null;
}

// Percentage to one decimal, as the badge shows it.
export function discountPercent(line: Pick<DisplayLine, "reductionCents" | "grossTtcCents">): number | null {
  if (line.reductionCents <= 0 || line.grossTtcCents <= 0) return null;
  return Math.round((line.reductionCents * 1000) / line.grossTtcCents) / 10;
}

export function reductionLabel(t: Translate, r: DisplayReduction): string {
  if (r.kind === "promo_code") return t("reduction_promo", { code: r.label });
  if (r.kind === "deposit_paid") return t("reduction_deposit_paid");
  return t("reduction_manual");
}

export function tenderLabel(t: Translate, p: DisplayPaymentLine): string {
  if ((p.method === "card" || p.method === "terminal") && p.cardLast4) {
    return p.cardBrand ? t("card_brand_last4", { brand: p.cardBrand, last4: p.cardLast4 }) : t("card_last4", { last4: p.cardLast4 });
  }
  if (p.schemeLabel) return p.schemeLabel;
  const method = p.method === "terminal" ? "card" : p.method;
  return t(`method_${method}` as DisplayKey);
}

export interface BigFigure {
  label: string;
  cents: number;
  instruction?: boolean;
  note?: string;
  showEco: boolean;
}

export function cartFigure(t: Translate, screen: Omit<CartScreen, "type">): BigFigure {
  const r = screen.returned;
  if (screen.kind === "exchange" && r) {
    return r.toCollectCents === null
      ? { label: t("we_owe_you"), cents: r.owedCents, showEco: true }
      : { label: t("to_pay"), cents: r.toCollectCents, showEco: true };
  }
  if (screen.kind === "return" && r) return { label: t("returned_amount"), cents: r.refundCents, showEco: true };
  if (screen.tradeIn) return { label: t("remaining"), cents: screen.tradeIn.toCollectCents, showEco: true };
  return { label: t("total"), cents: screen.totals.totalTtcCents, showEco: true };
}

export function paymentFigure(t: Translate, s: PaymentScreen): BigFigure {
  if (s.terminalPending) return { label: t("present_card"), cents: s.terminalPendingCents, instruction: true, showEco: false };
  if (s.changeCents > 0) return { label: t("change"), cents: s.changeCents, showEco: false };
  if (s.payments.length > 0) return { label: t("remaining"), cents: s.remainingCents, showEco: false };
  const isReturn = s.kind === "return" || s.kind === "exchange";
  if (isReturn && s.returned) return { ...cartFigure(t, s), cents: s.dueCents, showEco: true };
  return {
    label: s.tradeIn ? t("remaining") : t("to_pay"),
    cents: s.dueCents,
    note: isReturn ? undefined : t("preparing_payment"),
    showEco: true,
  };
}
