import { apiJson } from "../api/client";
import { establishmentLegalFrom, receiptSwitchesFrom, type EstablishmentLegal, type ReceiptSwitches } from "./shopRecords";

// Writes of the shop records edited on the ticket page. Each rejects when the
// backend refuses, and answers the record as the backend now holds it.

/** The footer as stored: trimmed, and null when nothing is left. */
export function normalizeFooter(text: string | null): string | null {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? null : trimmed;
}

export async function saveReceiptFooter(token: string | null, text: string | null): Promise<EstablishmentLegal | null> {
  const body = await apiJson<unknown>("/establishments/me/legal", {
    method: "PUT",
    token,
    json: { receipt_footer: normalizeFooter(text) },
  });
  return establishmentLegalFrom(body);
}

export type ReceiptSwitch = keyof ReceiptSwitches;

export async function saveReceiptSwitch(token: string | null, flag: ReceiptSwitch, value: boolean): Promise<ReceiptSwitches | null> {
  const body = await apiJson<unknown>("/establishments/me/receipt", { method: "PUT", token, json: { [flag]: value } });
  return receiptSwitchesFrom(body);
}
