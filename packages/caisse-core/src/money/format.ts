import { currencyDecimals, frenchCurrencySymbol, roundHalfAwayFromZero, roundToCurrency } from "./currency";
import { notationAmount, notationFor, notationPercent } from "./notation";

const NARROW_NBSP = "\u202F";
const FRENCH_TAGS = new Set(["fr", "fr-fr", "fr-be", "fr-lu", "fr-mc"]);

/** True for the tags formatted by the French typographic rules rather than the platform's. */
export function isFrenchTag(tag: string): boolean {
  return FRENCH_TAGS.has(tag.toLowerCase());
}

function groupThousands(digits: string): string {
  let out = "";
  for (let i = 0; i < digits.length; i += 1) {
    if (i > 0 && (digits.length - i) % 3 === 0) out += NARROW_NBSP;
    out += digits[i];
  }
  return out;
}

// The platform's texts use assorted spaces and the Unicode minus; receipts
// want one kind of space and a plain hyphen-minus.
function normalisePlatformText(text: string): string {
  return text.replace(/\p{Zs}/gu, NARROW_NBSP).replace(/\u2212/g, "-");
}

function frenchNumber(cents: number, decimals: 0 | 2): string {
  const abs = Math.abs(cents);
  const units = Math.floor(abs / 100);
  const sign = cents < 0 ? "-" : "";
  const integer = groupThousands(String(units));
  if (decimals === 0) return sign + integer;
  const fraction = String(abs % 100).padStart(2, "0");
  return `${sign}${integer},${fraction}`;
}

// Tags outside the receipt languages follow the platform. The plain form is
// cut from the same formatted text, so it never switches notation.
function platformNumber(cents: number, currency: string, tag: string, withSymbol: boolean): string | null {
  const decimals = currencyDecimals(currency);
  try {
    const format = new Intl.NumberFormat(tag, {
      style: "currency",
      currency,
      minimumFractionDigits: decimals,
      maximumFractionDigits: decimals,
    });
    const parts = format.formatToParts(cents / 100);
    const kept = withSymbol ? parts : withoutSymbol(parts);
    return normalisePlatformText(kept.map((p) => p.value).join(""));
  } catch {
    // An unusable tag or currency code: fall back to the French rules.
    return null;
  }
}

function withoutSymbol(parts: Intl.NumberFormatPart[]): Intl.NumberFormatPart[] {
  const i = parts.findIndex((p) => p.type === "currency");
  if (i < 0) return parts;
  let from = i;
  let to = i + 1;
  // The space that parted the symbol from the digits goes with it.
  if (parts[to]?.type === "literal" && parts[to].value.trim() === "") to += 1;
  else if (parts[from - 1]?.type === "literal" && (parts[from - 1]?.value.trim() ?? "x") === "") from -= 1;
  return [...parts.slice(0, from), ...parts.slice(to)];
}

function amountText(cents: number, currency: string, tag: string, withSymbol: boolean): string {
  const code = currency.toUpperCase();
  const rounded = roundToCurrency(cents, code);
  const decimals = currencyDecimals(code);
  if (isFrenchTag(tag)) {
    const number = frenchNumber(rounded, decimals);
    return withSymbol ? number + NARROW_NBSP + frenchCurrencySymbol(code) : number;
  }
  const notation = notationFor(tag);
  if (notation !== null && /^[A-Z]{3}$/.test(code)) {
    return notationAmount(rounded, decimals, withSymbol ? code : null, notation);
  }
  const text = platformNumber(rounded, code, tag, withSymbol);
  if (text !== null) return text;
  const number = frenchNumber(rounded, decimals);
  return withSymbol ? number + NARROW_NBSP + frenchCurrencySymbol(code) : number;
}

/** The amount with its currency symbol, rounded half away from zero to the currency's step. */
export function formatAmount(cents: number, currency: string, tag: string): string {
  return amountText(cents, currency, tag, true);
}

/** The same amount as `formatAmount`, without the currency symbol. */
export function formatAmountPlain(cents: number, currency: string, tag: string): string {
  return amountText(cents, currency, tag, false);
}

/** A percentage rounded to two decimals; French: "5,5 %" with a narrow no-break space. */
export function formatPercent(percentage: number, tag: string): string {
  const hundredths = roundHalfAwayFromZero(percentage * 100);
  if (!isFrenchTag(tag)) {
    const notation = notationFor(tag);
    if (notation !== null) return notationPercent(hundredths, notation);
    try {
      const format = new Intl.NumberFormat(tag, { style: "percent", maximumFractionDigits: 2 });
      return normalisePlatformText(format.format(hundredths / 10000));
    } catch {
      // Fall through to the French rules.
    }
  }
  const abs = Math.abs(hundredths);
  const sign = hundredths < 0 ? "-" : "";
  const integer = groupThousands(String(Math.floor(abs / 100)));
  const fraction = String(abs % 100).padStart(2, "0").replace(/0+$/, "");
  return `${sign}${integer}${fraction ? "," + fraction : ""}${NARROW_NBSP}%`;
}
