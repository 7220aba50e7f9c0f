import { currencyStepCents, roundHalfAwayFromZero } from "../money/currency";

/** The VAT treatments of a line: `standard`, or one of the exemptions. */
export const EXEMPT_VAT_TREATMENTS = ["export", "intra_community", "reverse_charge", "exempt_operation"] as const;
export type ExemptVatTreatment = (typeof EXEMPT_VAT_TREATMENTS)[number];
// Treatments the backend may add later are carried through as plain texts.
export type VatTreatment = "standard" | ExemptVatTreatment | (string & {});

export type VatScheme = "normal" | "margin" | (string & {});

export interface VatBreakdownEntry {
  vat_rate: number;
  vat_scheme?: VatScheme | null;
  vat_treatment?: VatTreatment | null;
  ht_cents: number;
  vat_cents: number;
  ttc_cents: number;
  stored_value?: boolean | null;
}

export interface VatBreakdownTotals {
  ht_cents: number;
  vat_cents: number;
}

export interface VatRateRow {
  vat_rate: number;
  ht_cents: number;
  vat_cents: number;
  ttc_cents: number;
}

export interface VatExemptRow {
  treatment: VatTreatment;
  ht_cents: number;
  ttc_cents: number;
}

function isStandard(treatment: VatTreatment | null | undefined): boolean {
  return treatment === undefined || treatment === null || treatment === "" || treatment === "standard";
}

/**
 * The VAT summary of a document. Gift cards (stored value) and margin-scheme
 * goods carry no VAT of their own to declare, so they are kept apart from the
 * rate rows and taken out of the HT and VAT totals.
 */
export class VatBreakdown {
  readonly rows: VatRateRow[] = [];
  readonly exempt_rows: VatExemptRow[] = [];
  readonly has_margin: boolean;
  readonly margin_ttc_cents: number;
  readonly has_stored_value: boolean;
  readonly stored_value_ttc_cents: number;
  readonly ht_cents: number;
  readonly vat_cents: number;
  readonly margin_only: boolean;

  constructor(entries: readonly VatBreakdownEntry[], totals?: VatBreakdownTotals | null) {
    const byRate = new Map<number, VatRateRow>();
    const byTreatment = new Map<string, VatExemptRow>();
    let marginHt = 0;
    let marginVat = 0;
    let marginTtc = 0;
    let storedHt = 0;
    let storedTtc = 0;
    let hasMargin = false;
    let hasStored = false;
    let others = 0;

    for (const e of entries) {
      if (e.stored_value === true) {
        hasStored = true;
        storedHt += e.ht_cents;
        storedTtc += e.ttc_cents;
        others += 1;
      } else if (e.vat_scheme === "margin") {
        hasMargin = true;
        marginHt += e.ht_cents;
        marginVat += e.vat_cents;
        marginTtc += e.ttc_cents;
      } else if (!isStandard(e.vat_treatment)) {
        const key = String(e.vat_treatment);
        let row = byTreatment.get(key);
        if (!row) {
          row = { treatment: key, ht_cents: 0, ttc_cents: 0 };
          byTreatment.set(key, row);
          this.exempt_rows.push(row);
        }
        row.ht_cents += e.ht_cents;
        row.ttc_cents += e.ttc_cents;
        others += 1;
      } else {
        let row = byRate.get(e.vat_rate);
        if (!row) {
          row = { vat_rate: e.vat_rate, ht_cents: 0, vat_cents: 0, ttc_cents: 0 };
          byRate.set(e.vat_rate, row);
          this.rows.push(row);
        }
        row.ht_cents += e.ht_cents;
        row.vat_cents += e.vat_cents;
        row.ttc_cents += e.ttc_cents;
        others += 1;
      }
    }

    this.has_margin = hasMargin;
    this.margin_ttc_cents = marginTtc;
    this.has_stored_value = hasStored;
    this.stored_value_ttc_cents = storedTtc;
    this.margin_only = hasMargin && others === 0;
    if (totals) {
      this.ht_cents = totals.ht_cents - marginHt - storedHt;
      this.vat_cents = totals.vat_cents - marginVat;
    } else {
      this.ht_cents =
        this.rows.reduce((s, r) => s + r.ht_cents, 0) + this.exempt_rows.reduce((s, r) => s + r.ht_cents, 0);
      this.vat_cents = this.rows.reduce((s, r) => s + r.vat_cents, 0);
    }
  }
}

export interface VatAmounts {
  htCents: number;
  vatCents: number;
  ttcCents: number;
}

/** Splits a price including VAT into its net amount and its VAT, the net rounded to the currency's step. */
export function vatFromTtc(ttcCents: number, rate: number, currency: string): VatAmounts {
  const htCents = exactNet(ttcCents, rate, currencyStepCents(currency));
  return { htCents, vatCents: ttcCents - htCents, ttcCents };
}

// A rate such as 2.1 as the exact fraction 21/10: its shortest decimal text is
// the number the shop typed.
function rateFraction(rate: number): { num: bigint; den: bigint } {
  const text = rate.toString();
  const match = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(text);
  if (!match) throw new RangeError(`VAT rate ${text} is not a finite number`);
  const [, sign = "", whole = "0", decimals = "", exp = "0"] = match;
  const shift = decimals.length - Number(exp);
  const digits = BigInt(sign + whole + decimals);
  return shift >= 0 ? { num: digits, den: 10n ** BigInt(shift) } : { num: digits * 10n ** BigInt(-shift), den: 1n };
}

// The net amount TTC × 100 / (100 + rate), rounded half away from zero to the
// step on the exact value: a float quotient lands a hair off the half cents.
function exactNet(ttcCents: number, rate: number, step: number): number {
  if (!Number.isSafeInteger(ttcCents)) {
    return roundHalfAwayFromZero(ttcCents / (1 + rate / 100), step);
  }
  const { num, den } = rateFraction(rate);
  const numerator = BigInt(Math.abs(ttcCents)) * 100n * den;
  const denominator = (100n * den + num) * BigInt(step);
  if (denominator <= 0n) throw new RangeError(`VAT rate ${rate} leaves no net amount`);
  const units = (2n * numerator + denominator) / (2n * denominator);
  const net = Number(units) * step;
  return ttcCents < 0 && net !== 0 ? -net : net;
}
