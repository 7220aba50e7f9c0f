import { describe, expect, it } from "vitest";
import { VatBreakdown, formatAmount, formatAmountPlain, formatPercent, printableText, vatFromTtc } from "../src/index";

const N = "\u202F";

describe("formatAmount", () => {
  it.each([
    [5400, "EUR", "fr", `54,00${N}€`],
    [123456789, "EUR", "fr-FR", `1${N}234${N}567,89${N}€`],
    [-150, "EUR", "fr-BE", `-1,50${N}€`],
    [5, "EUR", "fr-LU", `0,05${N}€`],
    [150.5, "EUR", "fr", `1,51${N}€`],
    [-150.5, "EUR", "fr", `-1,51${N}€`],
    [-0.4, "EUR", "fr", `0,00${N}€`],
    [123450, "CHF", "fr-MC", `1${N}234,50${N}CHF`],
    [123450, "XPF", "fr", `1${N}235${N}FCFP`],
    [-123449, "JPY", "FR-fr", `-1${N}234${N}JPY`],
    [999, "SEK", "fr", `9,99${N}SEK`],
  ])("%d %s in %s is %j", (cents, currency, tag, text) => {
    expect(formatAmount(cents, currency, tag)).toBe(text);
  });

  it("follows the platform elsewhere, with narrow no-break spaces and a plain minus", () => {
    expect(formatAmount(123450, "EUR", "en-GB")).toBe("€1,234.50");
    expect(formatAmount(123450, "EUR", "de-DE")).toBe(`1.234,50${N}€`);
    expect(formatAmount(-123450, "EUR", "de-AT")).toBe(`-€${N}1.234,50`);
    expect(formatAmount(-150, "SEK", "sv-SE")).not.toMatch(/[\u2212\u00A0 ]/);
    // Zero-decimal currencies round to whole units; a currency without a
    // symbol of ours prints its code, apart from the digits.
    expect(formatAmount(123450, "JPY", "en-GB")).toBe(`JPY${N}1,235`);
  });

  it("drops the symbol in the plain form", () => {
    expect(formatAmountPlain(284400, "EUR", "fr")).toBe(`2${N}844,00`);
    expect(formatAmountPlain(-156, "EUR", "fr")).toBe("-1,56");
    expect(formatAmountPlain(123450, "EUR", "en-GB")).toBe("1,234.50");
    expect(formatAmountPlain(123450, "XPF", "fr")).toBe(`1${N}235`);
    // A tag outside the receipt languages is cut from the platform's money text.
    expect(formatAmountPlain(-123450, "SEK", "sv-SE")).toBe(formatAmount(-123450, "SEK", "sv-SE").replace(`${N}kr`, ""));
  });

  it("never throws on a tag or currency the platform refuses", () => {
    expect(formatAmount(100, "EURO", "en-GB")).toBe(`1,00${N}EURO`);
    expect(formatAmount(100, "EUR", "not a tag!")).toBe(`1,00${N}€`);
  });
});

describe("formatPercent", () => {
  it.each([
    [5.5, "fr", `5,5${N}%`],
    [20, "fr", `20${N}%`],
    [-25, "fr-FR", `-25${N}%`],
    [10.125, "fr", `10,13${N}%`],
    [-10.125, "fr", `-10,13${N}%`],
    [33.3333, "fr", `33,33${N}%`],
    [5.5, "en-GB", "5.5%"],
    [8.1, "de-CH", "8.1%"],
    [7, "de-DE", `7${N}%`],
  ])("%d in %s is %j", (value, tag, text) => {
    expect(formatPercent(value, tag)).toBe(text);
  });
});

describe("printableText", () => {
  it("turns narrow no-break spaces into no-break spaces and arrows into hyphens", () => {
    expect(printableText(`Paramètres → Imprimante 5,5${N}%`)).toBe("Paramètres - Imprimante 5,5\u00A0%");
  });
});

describe("vatFromTtc", () => {
  it.each([
    [2400, 20, "EUR", { htCents: 2000, vatCents: 400, ttcCents: 2400 }],
    [3000, 5.5, "EUR", { htCents: 2844, vatCents: 156, ttcCents: 3000 }],
    [1050, 5, "EUR", { htCents: 1000, vatCents: 50, ttcCents: 1050 }],
    [5000, 0, "EUR", { htCents: 5000, vatCents: 0, ttcCents: 5000 }],
    [-3000, 5.5, "EUR", { htCents: -2844, vatCents: -156, ttcCents: -3000 }],
    // Francs CFP have no decimals: the net amount is a whole number of francs.
    [119500, 16, "XPF", { htCents: 103000, vatCents: 16500, ttcCents: 119500 }],
  ])("%d at %d %% in %s", (ttc, rate, currency, expected) => {
    expect(vatFromTtc(ttc, rate, currency)).toEqual(expected);
  });
});

describe("VatBreakdown", () => {
  const e = (
    vat_rate: number,
    ht_cents: number,
    vat_cents: number,
    ttc_cents: number,
    extra: Partial<{ vat_scheme: string; vat_treatment: string; stored_value: boolean }> = {},
  ) => ({ vat_rate, ht_cents, vat_cents, ttc_cents, vat_scheme: "normal", vat_treatment: "standard", ...extra });

  it("groups standard entries by rate in order of first appearance, and exempt ones by treatment", () => {
    const b = new VatBreakdown([
      e(20, 1000, 200, 1200),
      e(5.5, 1000, 55, 1055),
      e(20, 500, 100, 600),
      e(0, 700, 0, 700, { vat_treatment: "export" }),
      e(0, 300, 0, 300, { vat_treatment: "export" }),
      e(0, 100, 0, 100, { vat_treatment: "intra_community" }),
    ]);
    expect(b.rows).toEqual([
      { vat_rate: 20, ht_cents: 1500, vat_cents: 300, ttc_cents: 1800 },
      { vat_rate: 5.5, ht_cents: 1000, vat_cents: 55, ttc_cents: 1055 },
    ]);
    expect(b.exempt_rows).toEqual([
      { treatment: "export", ht_cents: 1000, ttc_cents: 1000 },
      { treatment: "intra_community", ht_cents: 100, ttc_cents: 100 },
    ]);
    expect([b.ht_cents, b.vat_cents]).toEqual([3600, 355]);
    expect([b.has_margin, b.has_stored_value, b.margin_only]).toEqual([false, false, false]);
  });

  it("keeps margin goods and gift cards out of the rows and out of the given totals", () => {
    const b = new VatBreakdown(
      [e(20, 1000, 200, 1200), e(20, 2500, 500, 3000, { vat_scheme: "margin" }), e(0, 5000, 0, 5000, { stored_value: true })],
      { ht_cents: 8500, vat_cents: 700 },
    );
    expect(b.rows).toEqual([{ vat_rate: 20, ht_cents: 1000, vat_cents: 200, ttc_cents: 1200 }]);
    expect([b.has_margin, b.margin_ttc_cents, b.has_stored_value, b.stored_value_ttc_cents]).toEqual([true, 3000, true, 5000]);
    expect([b.ht_cents, b.vat_cents]).toEqual([1000, 200]);
    expect(b.margin_only).toBe(false);
  });

  it("is margin-only when margin goods are all there is", () => {
    expect(new VatBreakdown([e(20, 2500, 500, 3000, { vat_scheme: "margin" })]).margin_only).toBe(true);
    expect(new VatBreakdown([]).margin_only).toBe(false);
  });
});
