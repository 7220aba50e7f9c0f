import type { ReceiptSession } from "@pelzo/caisse-core";
import { getActiveCurrency } from "../money";
import { readTrainingSession } from "../training/session";

/** What a page-built receipt takes from the page: the active currency (null before one is set) and any training session. */
export function currentReceiptSession(): ReceiptSession {
  let currency: string | null;
  try {
    currency = getActiveCurrency();
  } catch {
    currency = null;
  }
  const training = readTrainingSession();
  return { currency, training: training ? { supervisorName: training.supervisorName } : null };
}
