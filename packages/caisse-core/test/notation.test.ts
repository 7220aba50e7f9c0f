import { describe, expect, it } from "vitest";
import {
  DOCUMENT_LOCALES,
  formatReceiptAmount,
  formatReceiptDate,
  formatReceiptMoney,
  formatReceiptPercent,
  receiptContext,
  type ReceiptContext,
} from "../src/index";

const N = "\u202F";
const COUNTRIES = ["FR", "BE", "CH", "DE", "AT", null];

const contexts: [string, ReceiptContext][] = COUNTRIES.flatMap((country) =>
  DOCUMENT_LOCALES.map((locale): [string, ReceiptContext] => {
    const ctx = receiptContext({ legal_country_code: country, document_locale: locale, currency: null, timezone: null });
    return [ctx.tag, ctx];
  }),
);

// The figures of a money text with the currency symbol and its space taken away.
const symbolFree = (ctx: ReceiptContext, text: string): string => {
  const symbol = ctx.currency === "EUR" ? "€" : ctx.currency;
  return text.replace(new RegExp(`${N}?${symbol}${N}?`), "");
};

describe("one notation per receipt", () => {
  it.each(contexts)("%s writes plain amounts and rates as its money amounts", (_tag, ctx) => {
    for (const cents of [1, -99, 2924, 100000, 123456789, -123456789]) {
      expect(symbolFree(ctx, formatReceiptMoney(ctx, cents))).toBe(formatReceiptAmount(ctx, cents));
    }
    const decimal = formatReceiptAmount(ctx, 2924).replace(/\d/g, "");
    expect(formatReceiptPercent(ctx, 8.1)).toContain(`8${decimal}1`);
  });

  it.each([
    ["CH", "fr", `24.00${N}CHF`, "29.24", `1${N}234.50`, "8.1%"],
    ["CH", "de", `CHF${N}24.00`, "29.24", "1'234.50", "8.1%"],
    ["CH", "en", `CHF${N}24.00`, "29.24", "1'234.50", "8.1%"],
    ["FR", "en", "€24.00", "29.24", "1,234.50", "8.1%"],
    ["BE", "en", "€24.00", "29.24", "1,234.50", "8.1%"],
    ["AT", "de", `€${N}24,00`, "29,24", "1.234,50", `8,1${N}%`],
    ["FR", "es", `24,00${N}€`, "29,24", "1234,50", `8,1${N}%`],
    ["BE", "nl", `€${N}24,00`, "29,24", "1.234,50", "8,1%"],
  ])("%s %s: %s, %s, %s, %s", (country, locale, money, plain, grouped, rate) => {
    const ctx = receiptContext({ legal_country_code: country, document_locale: locale, currency: null, timezone: null });
    expect(formatReceiptMoney(ctx, 2400)).toBe(money);
    expect(formatReceiptAmount(ctx, 2924)).toBe(plain);
    expect(formatReceiptAmount(ctx, 123450)).toBe(grouped);
    expect(formatReceiptPercent(ctx, 8.1)).toBe(rate);
  });
});

describe("dates written the same in every engine", () => {
  it.each([
    ["FR", "fr", "21/03/2025"],
    ["CH", "fr", "21.03.2025"],
    ["CH", "it", "21.03.2025"],
    ["CH", "en", "21.03.2025"],
    ["BE", "nl", "21/03/2025"],
    [null, "nl", "21-03-2025"],
    ["DE", "pl", "21.03.2025"],
    ["AT", "en", "21/03/2025"],
    [null, "en", "21/03/2025"],
  ])("%s %s: %s", (country, locale, date) => {
    const ctx = receiptContext({ legal_country_code: country, document_locale: locale, currency: null, timezone: "UTC" });
    expect(formatReceiptDate(ctx, Date.UTC(2025, 2, 21, 13, 5))).toBe(date);
  });
});
