import type { ReceiptMode, ReceiptEmailState } from "@pelzo/caisse-core";

// What the receipt delivery panel of a done screen offers right now, by done
// id. The panel publishes while mounted; the display driver reads.

export interface ReceiptOfferEntry {
  mode: ReceiptMode | null;
  qrUrl: string | null;
  email: { address: string; state: ReceiptEmailState } | null;
}

export interface ReceiptOfferReader {
  get(doneId: string): ReceiptOfferEntry | null;
  subscribe(listener: () => void): () => void;
  /** Grows with every change. */
  version(): number;
}

export interface ReceiptOfferStore extends ReceiptOfferReader {
  publish(doneId: string, entry: ReceiptOfferEntry): void;
  remove(doneId: string): void;
}

export function createReceiptOfferStore(): ReceiptOfferStore {
  const entries = new Map<string, { entry: ReceiptOfferEntry; text: string }>();
  const listeners = new Set<() => void>();
  let version = 0;
  const notify = () => {
    version += 1;
    [...listeners].forEach((l) => l());
  };
  return {
    version: () => version,
    get: (doneId) => entries.get(doneId)?.entry ?? null,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    publish(doneId, entry) {
      const text = JSON.stringify(entry);
      if (entries.get(doneId)?.text === text) return;
      entries.set(doneId, { entry, text });
      notify();
    },
    remove(doneId) {
      if (entries.delete(doneId)) notify();
    },
  };
}

/** The page's store. */
export const receiptOffers = createReceiptOfferStore();
