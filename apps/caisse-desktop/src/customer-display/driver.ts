import { useEffect, useRef, useSyncExternalStore } from "react";
import type { ReceiptOffer, TicketKind } from "@pelzo/caisse-core";
import { useHasPermission } from "../team/viewer";
import { activeDisplayController, useCustomerDisplaySettings } from "./access";
import type { BaseScreen } from "./controller";
import { receiptOffers as pageReceiptOffers, type ReceiptOfferReader } from "./receiptOffers";
import {
  buildDisplayScreen,
  displayKindOf,
  offeredReceiptModes,
  successDoneId,
  toDisplaySettings,
  type DisplayScreenInput,
} from "./screenBuilder";

// The sales screen's hook: builds the display's base screen on every render
// and hands it over when its text changed.

export interface WirePaymentLine {
  method: string;
  amount_cents: number;
}

export type SalesDisplayState = Omit<DisplayScreenInput, "doneKind" | "receipt" | "payment"> & {
  payment: Omit<DisplayScreenInput["payment"], "cashRoundingCents"> & { wireLines: readonly WirePaymentLine[] };
};

export function cashRoundingOf(payment: SalesDisplayState["payment"]): number {
  if (!payment.open || payment.lines.length === 0) return 0;
  return payment.wireLines.find((l) => l.method === "cash_rounding")?.amount_cents ?? 0;
}

export function receiptOfferFor(
  reader: ReceiptOfferReader,
  doneId: string | null,
  offered: ReceiptOffer["offered"],
  consentRights: boolean,
): ReceiptOffer {
  const entry = doneId === null ? null : reader.get(doneId);
  return {
    offered: entry === null ? [] : offered,
    mode: entry?.mode ?? null,
    qrUrl: entry?.qrUrl ?? null,
    email: entry?.email ?? null,
    consentOffered: entry !== null && consentRights,
  };
}

export function useCustomerDisplayDriver(state: SalesDisplayState, offers: ReceiptOfferReader = pageReceiptOffers): void {
  const canEmail = useHasPermission("can_email_documents");
  const canSell = useHasPermission("can_sell");
  const settings = toDisplaySettings(useCustomerDisplaySettings() ?? null);
  // A change in the store renders again, so the offer below is read afresh.
  useSyncExternalStore(offers.subscribe, offers.version, offers.version);

  const kindSeen = useRef<TicketKind>("sale");
  const succeeded = state.saleSuccess !== null || state.returnSuccess !== null;
  if (!succeeded) kindSeen.current = displayKindOf(state.ticket.context, state.returnPanel);

  let text: string | null = null;
  let screen: BaseScreen | null = null;
  try {
    const doneId = successDoneId(state);
    screen = buildDisplayScreen({
      ...state,
      payment: { ...state.payment, cashRoundingCents: cashRoundingOf(state.payment) },
      doneKind: kindSeen.current,
      receipt: receiptOfferFor(offers, doneId, offeredReceiptModes(canEmail, settings), canEmail && canSell),
    });
    text = JSON.stringify(screen);
  } catch {
    screen = null;
  }

  const lastText = useRef<string | null>(null);
  useEffect(() => {
    if (screen === null || text === null || text === lastText.current) return;
    lastText.current = text;
    try {
      activeDisplayController()?.show(screen);
    } catch {
      /* the display keeps its last screen */
    }
    // The text stands for the screen.
  }, [text]);
}
