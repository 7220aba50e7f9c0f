import { describe, expect, it } from "vitest";
import {
  DOCUMENT_LABELS,
  DOCUMENT_LOCALES,
  EXEMPT_VAT_TREATMENTS,
  GENERIC_PROFILE,
  PAYMENT_METHODS,
  defaultCurrencyFor,
  documentMentions,
  isRegistrationNumberValid,
  legalProfileFor,
  legalProfileOrFrance,
  vatRegimeChoices,
} from "../src/index";

describe("legalProfileFor", () => {
  it.each(["FR", "fr", " fr ", "GP", "MQ", "GF", "RE", "YT", "PM", "BL", "MF", "re"])("gives the French rules for %j", (code) => {
    const p = legalProfileFor(code);
    expect(p.code).toBe("FR");
    expect(p.vat.previewRates).toEqual([20, 5.5]);
    expect(p.training).toEqual({ mode: "allowed", marking: ["SIMULATION", "FACTICE"] });
  });

  it("gives overseas territories their own default time zone", () => {
    expect(legalProfileFor("FR").defaults.timezone).toBe("Europe/Paris");
    expect(legalProfileFor("RE").defaults.timezone).toBe("Indian/Reunion");
    expect(legalProfileFor("GP").defaults.timezone).toBe("America/Guadeloupe");
    expect(legalProfileFor("RE")).toBe(legalProfileFor("re"));
  });

  it.each([null, undefined, "", "US", "XX", "ES"])("gives the generic profile for %j", (code) => {
    expect(legalProfileFor(code)).toBe(GENERIC_PROFILE);
    expect(GENERIC_PROFILE.code).toBe("");
  });

  it.each([
    ["BE", "fr", "EUR", "Europe/Brussels", ["SIMULATION", "TRAINING"]],
    ["CH", "de", "CHF", "Europe/Zurich", ["SIMULATION", "TRAINING"]],
    ["DE", "de", "EUR", "Europe/Berlin", ["Trainingsbuchung"]],
    ["AT", "de", "EUR", "Europe/Vienna", ["Trainingsbuchung"]],
  ])("knows %s", (code, locale, currency, timezone, marking) => {
    const p = legalProfileFor(code);
    expect(p.officialLocales[0]).toBe(locale);
    expect(p.defaults).toEqual({ currency, timezone });
    expect(p.training).toEqual({ mode: "allowed", marking });
  });

  it("falls back to France only when asked for the French default", () => {
    expect(legalProfileOrFrance(null).code).toBe("FR");
    expect(legalProfileOrFrance("").code).toBe("FR");
    expect(legalProfileOrFrance("US")).toBe(GENERIC_PROFILE);
    expect(defaultCurrencyFor("CH")).toBe("CHF");
    expect(defaultCurrencyFor(legalProfileFor("DE"))).toBe("EUR");
    expect(vatRegimeChoices(null).map((r) => r.id)).toContain("franchise");
  });
});

describe("registration numbers", () => {
  it.each([
    ["FR", "732 829 320", true],
    ["FR", "732829321", false],
    ["FR", "73282932", false],
    ["BE", "0403.170.701", true],
    ["BE", "BE 0403 170 701", true],
    ["BE", "0403.170.702", false],
    ["BE", "2403.170.701", false],
    ["CH", "CHE-116.281.710", true],
    ["CH", "CHE-116.281.710 MWST", true],
    ["CH", "CHE-116.281.711", false],
    ["AT", "ATU13585627", true],
    ["AT", "ATU13585626", false],
    ["DE", "anything goes", true],
    ["US", "anything goes", true],
  ])("%s %j is valid: %s", (country, text, valid) => {
    expect(isRegistrationNumberValid(country, text)).toBe(valid);
  });

  it("formats the fields present, company identifiers first", () => {
    const fields = {
      registrationNumber: "732829320",
      siteNumber: "73282932000074",
      registryNumber: "732 829 320",
      registryLocality: "Paris",
      activityCode: "4711D",
    };
    expect(legalProfileFor("FR").registration.format(fields, "fr")).toEqual([
      "SIREN 732829320",
      "RCS Paris 732 829 320",
      "SIRET 73282932000074",
      "Code APE 4711D",
    ]);
    expect(legalProfileFor("FR").registration.format({ siteNumber: " ", activityCode: null }, "fr")).toEqual([]);
    expect(legalProfileFor("BE").registration.format({ registrationNumber: "403170701" }, "nl")).toEqual([
      "Ondernemingsnummer 0403.170.701",
    ]);
    expect(legalProfileFor("CH").registration.format({ registrationNumber: "CHE116281710" }, "fr")).toEqual([
      "IDE CHE-116.281.710",
    ]);
    expect(legalProfileFor("DE").registration.format({ registrationNumber: "DE123456789", registryNumber: "HRB 12345", registryLocality: "München" }, "de")).toEqual([
      "USt-IdNr. DE123456789",
      "Amtsgericht München, HRB 12345",
    ]);
  });
});

describe("documentMentions", () => {
  it("gives nothing for an ordinary French sale", () => {
    expect(documentMentions({ countryCode: "FR", vatRegime: "real_normal", locale: "fr", kind: "receipt" })).toEqual([]);
  });

  it("words the small-business exemption with the country's reference", () => {
    expect(documentMentions({ countryCode: "FR", vatRegime: "franchise", locale: "fr", kind: "receipt" })).toEqual([
      "TVA non applicable, art. 293 B du CGI",
    ]);
    // French law applies in French whatever the document language.
    expect(documentMentions({ countryCode: "RE", vatRegime: "franchise", locale: "en", kind: "invoice" })).toEqual([
      "TVA non applicable, art. 293 B du CGI",
    ]);
    expect(documentMentions({ countryCode: "BE", vatRegime: "franchise", locale: "nl" })).toEqual([
      "Bijzondere vrijstellingsregeling kleine ondernemingen",
    ]);
    expect(documentMentions({ countryCode: "DE", vatRegime: "small_business", locale: "de" })).toEqual([
      "Gemäß § 19 UStG wird keine Umsatzsteuer berechnet.",
    ]);
  });

  it("adds the exemption of the treatment, then the margin scheme only when asked", () => {
    expect(documentMentions({ countryCode: "FR", locale: "fr", treatment: "export", hasMarginLine: true })).toEqual([
      "Exonération de TVA, art. 262 I du CGI",
      "Régime particulier — Biens d'occasion",
    ]);
    expect(documentMentions({ countryCode: "US", locale: "en", treatment: "reverse_charge", hasMarginLine: false })).toEqual([
      "Reverse charge",
    ]);
    expect(documentMentions({ countryCode: "CH", locale: "it", treatment: "standard", hasMarginLine: true })).toEqual([
      "Regime del margine — Beni usati",
    ]);
    expect(documentMentions({ countryCode: "FR", locale: "fr", treatment: "something_new" })).toEqual([]);
  });
});

describe("DOCUMENT_LABELS", () => {
  it("has every label in every document language", () => {
    for (const locale of DOCUMENT_LOCALES) {
      const l = DOCUMENT_LABELS[locale];
      for (const key of ["phone", "marginGoods", "vatExempt", "discount", "promoCode", "discountedPrice", "inclTax"] as const) {
        expect(l[key], `${locale}.${key}`).toMatch(/\S/);
      }
      for (const t of EXEMPT_VAT_TREATMENTS) expect(l.vatExemptTreatments[t], `${locale}.${t}`).toMatch(/\S/);
      for (const m of PAYMENT_METHODS) {
        expect(l.paymentMethods[m], `${locale}.${m}`).toMatch(/\S/);
        expect(l.paymentMethodsShort[m], `${locale}.${m} short`).toMatch(/\S/);
      }
      expect(l.condition.used).toMatch(/\S/);
      expect(l.condition.refurbished).toMatch(/\S/);
      for (const f of [l.catalogPrice, l.catalogPriceShort, l.priceReference]) expect(f("9,99 €")).toContain("9,99 €");
    }
    expect(DOCUMENT_LABELS.fr.priceReference("30,00 €")).toBe("Prix de référence : 30,00 €");
    expect(DOCUMENT_LABELS.fr.paymentMethodsShort.card).toBe("Carte");
  });
});
