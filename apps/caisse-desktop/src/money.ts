import { formatAmount, formatPercent } from "@pelzo/caisse-core";

// The currencies the till can keep its books in.
export const KNOWN_CURRENCIES = [
  "EUR", "CHF", "GBP", "PLN", "USD", "CAD", "XPF", "SEK", "DKK", "NOK", "CZK", "HUF", "RON", "BGN",
] as const;

const LOCALES = ["fr", "en", "de", "es", "it", "nl", "pl", "pt"] as const;
type MoneyLocale = (typeof LOCALES)[number];

let activeCurrency: string | null = null;
let locale: MoneyLocale | null = null;
let legalCountryCode: string | null = null;

export function setActiveCurrency(code: string): void {
  const upper = typeof code === "string" ? code.toUpperCase() : "";
  activeCurrency = (KNOWN_CURRENCIES as readonly string[]).includes(upper) ? upper : "EUR";
}

export function setMoneyLocale(options: { locale?: string | null; legalCountryCode?: string | null }): void {
  if ("locale" in options) {
    const l = options.locale;
    locale = l && (LOCALES as readonly string[]).includes(l) ? (l as MoneyLocale) : null;
  }
  if ("legalCountryCode" in options) {
    const c = options.legalCountryCode;
    legalCountryCode = c ? c.toUpperCase() : null;
  }
}

export function getActiveCurrency(): string {
  if (activeCurrency === null) {
    throw new Error("money: no active currency. Call setActiveCurrency before formatting amounts.");
  }
  return activeCurrency;
}

export function getMoneyLocale(): string | null {
  return locale;
}

export function getLegalCountryCode(): string | null {
  return legalCountryCode;
}

// The language tag amounts are formatted with: the locale, refined by the
// legal country ("fr" + "BE" gives "fr-BE"); French when no locale is set.
export function moneyTag(): string {
  const base = locale ?? "fr";
  return legalCountryCode && /^[A-Z]{2}$/.test(legalCountryCode) ? `${base}-${legalCountryCode}` : base;
}

export function formatMoney(cents: number): string {
  return formatAmount(cents, getActiveCurrency(), moneyTag());
}

export function formatPercentage(value: number): string {
  return formatPercent(Math.round(value * 100) / 100, moneyTag());
}

// For tests: forget the active currency and locale.
export function resetMoneyForTests(): void {
  activeCurrency = null;
  locale = null;
  legalCountryCode = null;
}
