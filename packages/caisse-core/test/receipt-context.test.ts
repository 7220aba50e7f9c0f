import { describe, expect, it } from "vitest";
import {
  DOCUMENT_LABELS,
  ReceiptRowBuilder,
  formatReceiptAmount,
  formatReceiptDate,
  formatReceiptMoney,
  formatReceiptPercent,
  formatReceiptTime,
  isDocumentLocale,
  receiptContext,
  trainingBandLines,
  type ReceiptContext,
} from "../src/index";

const french = (): ReceiptContext =>
  receiptContext({ legal_country_code: "FR", document_locale: "fr", currency: "EUR", timezone: "Europe/Paris" });

describe("receiptContext", () => {
  it("builds the French context", () => {
    const ctx = french();
    expect(ctx).toMatchObject({ countryCode: "FR", legalCountryCode: "FR", locale: "fr", tag: "fr-FR", currency: "EUR", timezone: "Europe/Paris" });
    expect(ctx.common).toBe(DOCUMENT_LABELS.fr);
    expect(ctx.training).toBeUndefined();
  });

  it.each([
    [{ legal_country_code: "be", document_locale: "fr" }, { countryCode: "BE", legalCountryCode: "BE", locale: "fr", tag: "fr-BE" }],
    [{ legal_country_code: "AT", document_locale: "xx" }, { locale: "de", tag: "de-AT", timezone: "Europe/Vienna" }],
    [{ legal_country_code: "BE", document_locale: "en" }, { locale: "en", tag: "en-BE" }],
    [{ legal_country_code: "RE", document_locale: null }, { countryCode: "FR", legalCountryCode: "RE", locale: "fr", tag: "fr-FR", timezone: "Indian/Reunion" }],
    [{ legal_country_code: "US", document_locale: "es" }, { countryCode: "", legalCountryCode: "US", locale: "es", tag: "es", timezone: "UTC" }],
    [{ legal_country_code: null, document_locale: "en" }, { countryCode: "", legalCountryCode: "", locale: "en", tag: "en-GB" }],
    [{ legal_country_code: null, document_locale: null }, { locale: "en", tag: "en-GB" }],
  ])("derives %j", (source, expected) => {
    expect(receiptContext({ currency: "EUR", timezone: null, ...source })).toMatchObject(expected);
  });

  it("keeps a given time zone, and replaces an empty or unknown one by the profile's", () => {
    const base = { legal_country_code: "FR", document_locale: "fr", currency: "EUR" };
    expect(receiptContext({ ...base, timezone: "America/Martinique" }).timezone).toBe("America/Martinique");
    expect(receiptContext({ ...base, timezone: "" }).timezone).toBe("Europe/Paris");
    expect(receiptContext({ ...base, timezone: "Mars/Olympus" }).timezone).toBe("Europe/Paris");
  });

  it("takes the profile's currency when the shop gives none", () => {
    expect(receiptContext({ legal_country_code: "CH", document_locale: "fr", currency: null, timezone: null }).currency).toBe("CHF");
  });

  it("recognises the eight document languages only", () => {
    expect(["fr", "en", "de", "es", "it", "nl", "pl", "pt"].every(isDocumentLocale)).toBe(true);
    expect([null, "FR", "fr-FR", "ru", 3].some(isDocumentLocale)).toBe(false);
  });
});

describe("receipt formatting helpers", () => {
  it("formats money, plain amounts and rates for the context", () => {
    const ctx = french();
    expect(formatReceiptMoney(ctx, 123456)).toBe("1\u202F234,56\u202F€");
    expect(formatReceiptAmount(ctx, 123456)).toBe("1\u202F234,56");
    expect(formatReceiptPercent(ctx, 5.5)).toBe("5,5\u202F%");
  });

  it("writes date and time in the shop's time zone with plain spaces", () => {
    const ctx = french();
    // 23:30 UTC on 31 December is already the new year in Paris.
    const instant = Date.UTC(2024, 11, 31, 23, 30);
    expect(formatReceiptDate(ctx, instant)).toBe("01/01/2025");
    expect(formatReceiptTime(ctx, new Date(instant))).toBe("00:30");
    const reunion = { ...ctx, timezone: "Indian/Reunion" };
    expect(formatReceiptTime(reunion, "2024-12-31T23:30:00Z")).toBe("03:30");
    const german = receiptContext({ legal_country_code: "DE", document_locale: "de", currency: "EUR", timezone: null });
    expect(formatReceiptDate(german, instant)).toBe("01.01.2025");
    for (const text of [formatReceiptDate(german, instant), formatReceiptTime(receiptContext({ legal_country_code: "US", document_locale: "en", currency: "USD", timezone: "America/New_York" }), instant)]) {
      expect(text).not.toMatch(/[\u00A0\u202F]/);
    }
  });
});

describe("ReceiptRowBuilder", () => {
  it("adds rows in order, sized to its columns", () => {
    const b = new ReceiptRowBuilder(french(), 32);
    b.text("Bonjour").blank().centred("abc").pair("Total", "9,99 €").thinRule().thickRule().text("X", "double");
    expect(b.rows).toEqual([
      { kind: "text", text: "Bonjour", emphasis: "normal" },
      { kind: "blank" },
      { kind: "text", text: " ".repeat(14) + "abc", emphasis: "normal" },
      { kind: "text", text: "Total".padEnd(24) + "  9,99 €", emphasis: "normal" },
      { kind: "text", text: "-".repeat(32), emphasis: "normal" },
      { kind: "text", text: "=".repeat(32), emphasis: "normal" },
      { kind: "text", text: "X", emphasis: "double" },
    ]);
  });

  it("adds no training band outside training", () => {
    const b = new ReceiptRowBuilder(french(), 48);
    b.trainingBand();
    expect(b.rows).toEqual([]);
  });

  it("frames the training band with thick rules, its lines bold and centred", () => {
    const marking = { marking: ["SIMULATION", "FACTICE"], supervisorLine: "Entraînement — sous la responsabilité de Léa" };
    const b = new ReceiptRowBuilder({ ...french(), training: marking }, 48);
    b.trainingBand();
    const rule = { kind: "text", text: "=".repeat(48), emphasis: "normal" };
    expect(b.rows).toEqual([
      rule,
      { kind: "text", text: " ".repeat(14) + "SIMULATION - FACTICE", emphasis: "bold" },
      { kind: "text", text: " ".repeat(2) + "Entraînement - sous la responsabilité de Léa", emphasis: "bold" },
      rule,
    ]);
  });

  it("wraps band lines that do not fit", () => {
    const lines = trainingBandLines({ marking: ["SIMULATION", "FACTICE"], supervisorLine: "Entraînement — sous la responsabilité de Léa" }, 32);
    expect(lines).toEqual(["      SIMULATION - FACTICE", "     Entraînement - sous la", "     responsabilité de Léa"]);
  });
});
