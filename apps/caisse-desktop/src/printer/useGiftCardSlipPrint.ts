import { useCallback, useRef, useState } from "react";
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { geometryForColumns, giftCardSlipFor, type GiftCardSlipCard, type Instant, type ReceiptRow } from "@pelzo/caisse-core";
import { useAuthToken } from "../api/session";
import { companyIdentityQuery, establishmentLegalQuery, establishmentLocaleQuery } from "../settings/queries";
import { PrinterError, printerFailureKind, type PrinterFailureKind } from "./errors";
import { currentReceiptSession } from "./receiptSession";
import { isPrinterConfigured, printRows } from "./service";
import { currentPrinterSettings, usePrinterSettings, type PrinterSettings } from "./settings";

export interface PrintableGiftCard extends GiftCardSlipCard {
  id: string;
}

/** A printer failure kind, or `unreadable` when the shop identity gave no slip. */
export type GiftCardPrintFailureKind = PrinterFailureKind | "unreadable";

export interface GiftCardPrintFailure {
  cardId: string;
  kind: GiftCardPrintFailureKind;
}

export interface GiftCardSlipPrint {
  /** Printing is offered: inside the desktop shell with a configured printer. */
  direct: boolean;
  busyId: string | null;
  sentIds: ReadonlySet<string>;
  failure: GiftCardPrintFailure | null;
  print: (card: PrintableGiftCard) => Promise<void>;
}

async function readOrNull<T>(read: () => Promise<T>): Promise<T | null> {
  try {
    return await read();
  } catch {
    return null;
  }
}

async function slipRows(
  client: QueryClient,
  token: string | null,
  card: PrintableGiftCard,
  receiptNumber: string,
  occurredAt: Instant,
  settings: PrinterSettings,
): Promise<ReceiptRow[] | null> {
  // No session, no shop records: the slip is reported unreadable.
  if (token === null) return null;
  const [company, est, documentSettings] = await Promise.all([
    readOrNull(() => client.ensureQueryData(companyIdentityQuery(token))),
    readOrNull(() => client.ensureQueryData(establishmentLegalQuery(token))),
    readOrNull(() => client.ensureQueryData(establishmentLocaleQuery(token))),
  ]);
  const { code, amount_cents, expires_at } = card;
  try {
    return giftCardSlipFor(
      company,
      est,
      documentSettings,
      { code, amount_cents, expires_at },
      receiptNumber,
      occurredAt,
      geometryForColumns(settings.columns),
      currentReceiptSession(),
    );
  } catch {
    return null;
  }
}

// One print at a time per screen; a press while one runs, or without a
// configured printer, does nothing.
export function useGiftCardSlipPrint(receiptNumber: string, occurredAt: Instant): GiftCardSlipPrint {
  const client = useQueryClient();
  const token = useAuthToken();
  const [settings] = usePrinterSettings();
  const direct = isPrinterConfigured(settings);
  const [busyId, setBusyId] = useState<string | null>(null);
  const [sentIds, setSentIds] = useState<ReadonlySet<string>>(() => new Set());
  const [failure, setFailure] = useState<GiftCardPrintFailure | null>(null);
  const running = useRef(false);

  const print = useCallback(
    async (card: PrintableGiftCard): Promise<void> => {
      if (running.current || !direct) return;
      running.current = true;
      setBusyId(card.id);
      setFailure(null);
      try {
        const stored = currentPrinterSettings();
        const rows = await slipRows(client, token, card, receiptNumber, occurredAt, stored);
        if (rows === null) {
          setFailure({ cardId: card.id, kind: "unreadable" });
          return;
        }
        await printRows(rows, stored);
        setSentIds((ids) => new Set(ids).add(card.id));
      } catch (e) {
        setFailure({ cardId: card.id, kind: e instanceof PrinterError ? printerFailureKind(e.code) : "interrupted" });
      } finally {
        running.current = false;
        setBusyId(null);
      }
    },
    [client, token, direct, receiptNumber, occurredAt],
  );

  return { direct, busyId, sentIds, failure, print };
}
