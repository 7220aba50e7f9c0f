// How amounts and percentages are written for each language tag a receipt can
// carry. The table is ours rather than the platform's: engines ship different
// number data (the host's web view, Chromium and Node disagree on Swiss and
// regional English forms), and a receipt must print the same bytes wherever it
// is laid out. The values follow the usual conventions of each place.

const NNBSP = "\u202F";

export interface NumberNotation {
  decimal: string;
  group: string;
  /** 2 leaves four-digit integers ungrouped (1234,50 but 12.345,50). */
  minimumGrouping: 1 | 2;
  symbolBefore: boolean;
  symbolSpace: boolean;
  percentSpace: boolean;
}

const base = (
  decimal: string,
  group: string,
  minimumGrouping: 1 | 2,
  symbolBefore: boolean,
  symbolSpace: boolean,
  percentSpace: boolean,
): NumberNotation => ({ decimal, group, minimumGrouping, symbolBefore, symbolSpace, percentSpace });

const LANGUAGE_NOTATIONS: Readonly<Record<string, NumberNotation>> = {
  fr: base(",", NNBSP, 1, false, true, true),
  en: base(".", ",", 1, true, false, false),
  de: base(",", ".", 1, false, true, true),
  es: base(",", ".", 2, false, true, true),
  it: base(",", ".", 2, false, true, false),
  nl: base(",", ".", 1, true, true, false),
  pl: base(",", NNBSP, 2, false, true, false),
  pt: base(",", ".", 1, true, true, false),
};

const REGIONAL_NOTATIONS: Readonly<Record<string, NumberNotation>> = {
  "fr-CH": base(".", NNBSP, 1, false, true, false),
  "de-CH": base(".", "'", 1, true, true, false),
  "en-CH": base(".", "'", 1, true, true, false),
  "it-CH": base(".", "'", 2, true, true, false),
  "pt-CH": base(",", NNBSP, 2, false, true, false),
  "de-AT": base(",", ".", 1, true, true, true),
  "en-AT": base(",", ".", 1, true, true, true),
};

// The shops' countries, whose English tag names the country; any other English
// is en-GB. Fixed here rather than asked of the engine, whose answer varies.
export const ENGLISH_REGIONS: ReadonlySet<string> = new Set(["FR", "BE", "CH", "DE", "AT"]);

/**
 * The notation of a tag, or null for a tag outside the receipt languages
 * (those are left to the platform). Regions without conventions of their own
 * take the language's.
 */
export function notationFor(tag: string): NumberNotation | null {
  const [language = "", region = ""] = tag.split("-");
  const lang = language.toLowerCase();
  const key = `${lang}-${region.toUpperCase()}`;
  if (!/^[a-z]{2}$/.test(lang) || !/^([A-Z]{2})?$/.test(region.toUpperCase())) return null;
  return REGIONAL_NOTATIONS[key] ?? LANGUAGE_NOTATIONS[lang] ?? null;
}

const CURRENCY_SYMBOLS: Readonly<Record<string, string>> = { EUR: "€", CHF: "CHF", GBP: "£" };

function groupDigits(digits: string, n: NumberNotation): string {
  if (digits.length < 4 || (n.minimumGrouping === 2 && digits.length < 5)) return digits;
  let out = "";
  for (let i = 0; i < digits.length; i += 1) {
    if (i > 0 && (digits.length - i) % 3 === 0) out += n.group;
    out += digits[i];
  }
  return out;
}

/** A whole number of hundredths written with the notation, without sign. */
function unsignedNumber(hundredths: number, decimals: number, n: NumberNotation): string {
  const integer = groupDigits(String(Math.floor(hundredths / 100)), n);
  if (decimals === 0) return integer;
  const fraction = String(hundredths % 100).padStart(2, "0").slice(0, decimals);
  return fraction === "" ? integer : `${integer}${n.decimal}${fraction}`;
}

/** An amount of whole cents (already rounded to the currency's step). */
export function notationAmount(cents: number, decimals: 0 | 2, currency: string | null, n: NumberNotation): string {
  const sign = cents < 0 ? "-" : "";
  const number = unsignedNumber(Math.abs(cents), decimals, n);
  if (currency === null) return sign + number;
  const symbol = CURRENCY_SYMBOLS[currency] ?? currency;
  // A code of letters never touches the digits.
  const space = n.symbolSpace || /^[A-Z]{2,}$/.test(symbol) ? NNBSP : "";
  return n.symbolBefore ? `${sign}${symbol}${space}${number}` : `${sign}${number}${space}${symbol}`;
}

/** A percentage given in whole hundredths of a per cent, with at most two decimals shown. */
export function notationPercent(hundredths: number, n: NumberNotation): string {
  const sign = hundredths < 0 ? "-" : "";
  const abs = Math.abs(hundredths);
  const integer = groupDigits(String(Math.floor(abs / 100)), n);
  const fraction = String(abs % 100).padStart(2, "0").replace(/0+$/, "");
  return `${sign}${integer}${fraction ? n.decimal + fraction : ""}${n.percentSpace ? NNBSP : ""}%`;
}
