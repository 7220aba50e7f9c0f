import { VatBreakdown, type VatBreakdownEntry, type VatBreakdownTotals, type VatRateRow, type VatScheme, type VatTreatment } from "../vat/breakdown";

/** One VAT line of a sale as the backend sends it. */
export interface VatBreakdownLine {
  vat_rate: number;
  vat_scheme?: VatScheme | null;
  vat_treatment?: VatTreatment | null;
  net_ht_cents: number;
  net_vat_cents: number;
  net_ttc_cents: number;
}

// Gift cards sit in standard 0 % lines; an exempt or margin-scheme line at 0 %
// is a real sale and keeps its amount.
function holdsGiftCards(e: VatBreakdownEntry): boolean {
  const standard = e.vat_treatment === null || e.vat_treatment === undefined || e.vat_treatment === "" || e.vat_treatment === "standard";
  return e.vat_rate === 0 && standard && e.vat_scheme !== "margin" && e.ttc_cents > 0;
}

/**
 * The VAT summary of a sale that may include gift cards. Gift cards arrive as
 * 0 % lines; their amount is moved out of those lines into a gift-card entry
 * of its own, so no 0 % rate row shows for them.
 */
export function vatSummaryWithStoredValue(
  lines: readonly VatBreakdownLine[],
  totals: VatBreakdownTotals | null | undefined,
  giftCardCents = 0,
): VatBreakdown {
  const entries: VatBreakdownEntry[] = lines.map((l) => ({
    vat_rate: l.vat_rate,
    vat_scheme: l.vat_scheme ?? null,
    vat_treatment: l.vat_treatment ?? null,
    ht_cents: l.net_ht_cents,
    vat_cents: l.net_vat_cents,
    ttc_cents: l.net_ttc_cents,
  }));
  let left = Math.max(0, giftCardCents);
  const kept: VatBreakdownEntry[] = [];
  for (const e of entries) {
    if (left > 0 && holdsGiftCards(e)) {
      const taken = Math.min(left, e.ttc_cents);
      e.ttc_cents -= taken;
      e.ht_cents -= taken;
      left -= taken;
      if (e.ttc_cents === 0 && e.ht_cents === 0 && e.vat_cents === 0) continue;
    }
    kept.push(e);
  }
  if (giftCardCents > 0) {
    kept.push({ vat_rate: 0, stored_value: true, ht_cents: giftCardCents, vat_cents: 0, ttc_cents: giftCardCents });
  }
  return new VatBreakdown(kept, totals ?? null);
}

/** The VAT code letters: A for the lowest rate, then B, C… upwards. */
export function vatLetters(rows: readonly Pick<VatRateRow, "vat_rate">[]): Map<number, string> {
  const rates = [...new Set(rows.map((r) => r.vat_rate))].sort((a, b) => a - b);
  return new Map(rates.map((rate, i) => [rate, String.fromCharCode(65 + i)]));
}
