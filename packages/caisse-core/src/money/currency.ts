// Amounts are always held in hundredths of the currency's main unit; a
// currency without decimals is therefore rounded to steps of 100.

const ZERO_DECIMAL_CURRENCIES = new Set([
  "BIF", "CLP", "DJF", "GNF", "ISK", "JPY", "KMF", "KRW", "PYG", "RWF",
  "UGX", "UYI", "VND", "VUV", "XAF", "XOF", "XPF",
]);

/** Decimals shown for a currency: 0 for the ISO 4217 zero-decimal ones, else 2. */
export function currencyDecimals(currency: string): 0 | 2 {
  return ZERO_DECIMAL_CURRENCIES.has(currency.toUpperCase()) ? 0 : 2;
}

/** The smallest step of the currency, in cents. */
export function currencyStepCents(currency: string): number {
  return currencyDecimals(currency) === 0 ? 100 : 1;
}

/** Rounds half away from zero to a multiple of `step`. */
export function roundHalfAwayFromZero(value: number, step = 1): number {
  if (!Number.isFinite(value)) return 0;
  const units = Math.abs(value) / step;
  // Absorb binary noise such as 1.005 * 100 = 100.49999999999999, and no more:
  // a margin that grows with the amount would round true x.4999 values up.
  const rounded = Math.floor(units + 0.5 + 4 * Number.EPSILON * Math.max(1, units));
  const result = rounded * step;
  return value < 0 && result !== 0 ? -result : result;
}

/** Rounds an amount of cents to the currency's smallest step. */
export function roundToCurrency(cents: number, currency: string): number {
  return roundHalfAwayFromZero(cents, currencyStepCents(currency));
}

// Symbols written after French-formatted amounts; any other currency shows its code.
const FRENCH_SYMBOLS: Record<string, string> = {
  EUR: "€",
  CHF: "CHF",
  GBP: "£GB",
  USD: "$US",
  CAD: "$CA",
  XPF: "FCFP",
  XOF: "F CFA",
  XAF: "FCFA",
};

export function frenchCurrencySymbol(currency: string): string {
  const code = currency.toUpperCase();
  return FRENCH_SYMBOLS[code] ?? code;
}
