import { describe, expect, it } from "vitest";
import {
  ReceiptRowBuilder,
  VatBreakdown,
  adjustmentLabel,
  footerRows,
  groupPacks,
  lastValidDay,
  legalBlock,
  legalFormSuffix,
  legalProfileFor,
  mergePackComponents,
  paymentLabel,
  priceRuleLines,
  printedNumber,
  receiptBarcodeRow,
  receiptContext,
  registrationLines,
  shopHeaderRows,
  shopLegalLines,
  trainingMarking,
  vatLetters,
  vatSummaryWithStoredValue,
  vatTableRows,
  type LegalProfile,
  type PricedLine,
  type ReceiptContext,
  type ShopLegal,
} from "../src/index";
import { render } from "./render";

const fr = receiptContext({ legal_country_code: "FR", document_locale: "fr", currency: "EUR", timezone: "Europe/Paris" });
const en = receiptContext({ legal_country_code: "FR", document_locale: "en", currency: "EUR", timezone: "Europe/Paris" });

const emptyLegal: ShopLegal = {
  commercial_name: null, establishment_name: null, company_legal_name: null, company_legal_form: null,
  company_legal_country_code: null, company_registration_number: null, company_registry_number: null,
  company_registry_locality: null, company_vat_regime: null, legal_country_code: "FR", registration_number: null,
  activity_code: null, address_line1: null, address_line2: null, postal_code: null, city: null, country: null,
  website: null, document_locale: "fr", receipt_footer: null, operator_first_name: null,
};

describe("training", () => {
  const withRule = (training: LegalProfile["training"]): ReceiptContext => ({ ...fr, pack: { ...fr.pack, training } });

  it.each([{ mode: "forbidden" as const }, { mode: "disabled" as const }])("marks SIMULATION when training is %j", (rule) => {
    expect(trainingMarking(withRule(rule), "Marc").marking).toEqual(["SIMULATION"]);
  });

  it("names the supervisor, or prints the bare word without one", () => {
    expect(trainingMarking(fr, "  Marc ")).toEqual({ marking: ["SIMULATION", "FACTICE"], supervisorLine: "Entraînement — sous la responsabilité de Marc" });
    expect(trainingMarking(fr, "  ").supervisorLine).toBe("Entraînement");
    expect(trainingMarking(en, null).supervisorLine).toBe("Training");
    const belgian = receiptContext({ legal_country_code: "BE", document_locale: "nl", currency: "EUR", timezone: null });
    expect(trainingMarking(belgian, "An")).toEqual({ marking: ["SIMULATION", "TRAINING"], supervisorLine: "Training — onder verantwoordelijkheid van An" });
  });

  it("prefixes document numbers once", () => {
    const training = { ...fr, training: trainingMarking(fr, null) };
    expect(printedNumber(training, "RCT-000128")).toBe("ENT-RCT-000128");
    expect(printedNumber(training, "ENT-RCT-000128")).toBe("ENT-RCT-000128");
    expect(printedNumber(fr, "RCT-000128")).toBe("RCT-000128");
  });
});

describe("shop identity", () => {
  it.each([
    ["ACME SAS", "SAS", null],
    ["ACME", "SAS", "SAS"],
    ["ACME S.A.S.", "SAS", null],
    ["ACME S. A. S.", "S.A.S.", null],
    ["SAS", "SAS", "SAS"],
    ["ACME", "  ", null],
    ["Martin et Fils SARL", " sarl ", null],
    ["Dupont Société par actions simplifiée", "Société par actions simplifiée", null],
  ])("legalFormSuffix(%j, %j) is %j", (name, form, suffix) => {
    expect(legalFormSuffix(name, form)).toBe(suffix);
  });

  it("prints a foreign company's registration first, then the shop's own site lines", () => {
    const fields = { registrationNumber: "0403170701", siteNumber: "73282932000074", registryNumber: null, registryLocality: "Bruxelles", activityCode: "4711D" };
    expect(registrationLines("FR", "BE", fields, "fr")).toEqual([
      "N° d'entreprise 0403.170.701",
      "RPM Bruxelles",
      "SIRET 73282932000074",
      "Code APE 4711D",
    ]);
    // The same rules on both sides: one format, all fields.
    expect(registrationLines("RE", "FR", { registrationNumber: "732829320", activityCode: "4711D" }, "fr")).toEqual([
      "SIREN 732829320",
      "Code APE 4711D",
    ]);
  });

  it("orders the legal mentions and leaves out what is missing", () => {
    const legal: ShopLegal = {
      ...emptyLegal,
      commercial_name: "  ",
      establishment_name: "Atelier",
      company_legal_name: "Martin",
      company_legal_form: "SARL",
      company_vat_regime: "franchise",
      company_registration_number: "732829320",
      address_line1: "12 rue des Lilas",
      address_line2: " ",
      city: "Paris",
      country: "France",
      website: "martin.fr",
      receipt_footer: "Merci !",
    };
    expect(shopLegalLines(legal, { margin_scheme: true })).toEqual({
      header: "Atelier",
      mentions: [
        "Martin - SARL",
        "SIREN 732829320",
        "12 rue des Lilas",
        "Paris, France",
        "martin.fr",
        "TVA non applicable, art. 293 B du CGI",
        "Régime particulier — Biens d'occasion",
        "Merci !",
      ],
    });
    expect(shopLegalLines({ ...emptyLegal, country: "France" })).toEqual({ header: null, mentions: [] });
  });

  it("takes mentions from the context alone without a legal record", () => {
    expect(legalBlock(fr, null, false, "receipt", "intra_community")).toEqual({
      header: null,
      mentions: ["Exonération de TVA, art. 262 ter I du CGI"],
    });
    expect(legalBlock(fr, null)).toEqual({ header: null, mentions: [] });
  });

  it("centres the header: name in double size, address, phone after its label", () => {
    const b = new ReceiptRowBuilder(fr, 32);
    shopHeaderRows(b, true, "Vélos", { ...emptyLegal, address_line1: "1 rue A", address_line2: "  Bât. B ", postal_code: "75011", country: "France" }, "0123");
    expect(render(b.rows)).toEqual(["logo", "d|     Vélos|", "n|            1 rue A|", "n|             Bât. B|", "n|             75011|", "n|           Tél. 0123|"]);
    const nameless = new ReceiptRowBuilder(fr, 32);
    shopHeaderRows(nameless, false, null, { ...emptyLegal, city: "Paris" }, null);
    expect(render(nameless.rows)).toEqual(["n|             Paris|"]);
  });
});

describe("VAT sections", () => {
  it("letters the rates from the lowest", () => {
    expect([...vatLetters([{ vat_rate: 20 }, { vat_rate: 5.5 }, { vat_rate: 10 }])]).toEqual([[5.5, "A"], [10, "B"], [20, "C"]]);
  });

  it("moves the gift-card amount out of the 0 % lines", () => {
    const line = (vat_rate: number, ttc: number, vat_scheme = "normal") => ({
      vat_rate, vat_scheme, vat_treatment: "standard", net_ht_cents: ttc, net_vat_cents: 0, net_ttc_cents: ttc,
    });
    const summary = vatSummaryWithStoredValue([line(0, 3000, "margin"), line(0, 2000), line(0, 5000)], null, 3000);
    expect(summary.rows).toEqual([{ vat_rate: 0, ht_cents: 4000, vat_cents: 0, ttc_cents: 4000 }]);
    expect(summary.has_stored_value).toBe(true);
    expect(summary.stored_value_ttc_cents).toBe(3000);
    expect(summary.margin_ttc_cents).toBe(3000);
    expect(vatSummaryWithStoredValue([line(0, 5000)], { ht_cents: 5000, vat_cents: 0 }, 5000).rows).toEqual([]);
  });

  it("takes the gift-card amount only from standard 0 % lines, never an exempt one", () => {
    const summary = vatSummaryWithStoredValue(
      [
        { vat_rate: 0, vat_scheme: "normal", vat_treatment: "export", net_ht_cents: 10000, net_vat_cents: 0, net_ttc_cents: 10000 },
        { vat_rate: 0, vat_scheme: "normal", vat_treatment: "standard", net_ht_cents: 5000, net_vat_cents: 0, net_ttc_cents: 5000 },
      ],
      { ht_cents: 15000, vat_cents: 0 },
      5000,
    );
    expect(summary.exempt_rows).toEqual([{ treatment: "export", ht_cents: 10000, ttc_cents: 10000 }]);
    expect(summary.rows).toEqual([]);
    expect(summary.stored_value_ttc_cents).toBe(5000);
    const b = new ReceiptRowBuilder(fr, 48);
    vatTableRows(b, summary, 15000);
    const rows = render(b.rows);
    expect(rows).toContain("n|                        100,00     0,00   100,00|");
    expect(rows.filter((r) => r.includes("0_%"))).toEqual([]);
  });

  it("prints a short exempt label on one line and a long one on rows of its own", () => {
    const summary = new VatBreakdown([
      { vat_rate: 0, vat_treatment: "export", ht_cents: 1000, vat_cents: 0, ttc_cents: 1000 },
      { vat_rate: 0, vat_treatment: "intra_community", ht_cents: 2000, vat_cents: 0, ttc_cents: 2000 },
    ]);
    const b = new ReceiptRowBuilder(en, 48);
    vatTableRows(b, summary, 3000);
    expect(render(b.rows)).toEqual([
      "blank",
      "n|VAT SUMMARY (EUR)                               |",
      "n|Code             Rate      Net      VAT    Gross|",
      // English in France writes its figures as the rest of its receipt does (€10.00).
      "n|Exempt — Export          10.00     0.00    10.00|",
      "n|Exempt — Intra-Community supply                 |",
      "n|                         20.00     0.00    20.00|",
      "n|Total                    30.00     0.00    30.00|",
    ]);
  });

  it("multiplies every amount by the sign and sizes the columns to what they hold", () => {
    const summary = new VatBreakdown([{ vat_rate: 20, ht_cents: 2000, vat_cents: 400, ttc_cents: 2400 }]);
    const b = new ReceiptRowBuilder(fr, 32);
    vatTableRows(b, summary, 2400, -1);
    expect(render(b.rows).slice(2)).toEqual([
      // Rates of four characters leave the amount columns 8 wide at 32 columns.
      "n|CodeTaux      HT     TVA     TTC|",
      "n|A   20_%  -20,00   -4,00  -24,00|",
      "n|Total     -20,00   -4,00  -24,00|",
    ]);
  });
});

describe("barcode and footer", () => {
  it("adds the barcode under a blank row only when the account number allows it", () => {
    for (const licence_number of [undefined, null, "", "XYZ-1"]) {
      const b = new ReceiptRowBuilder(fr, 48);
      receiptBarcodeRow(b, { licence_number, receipt_number: "RCT-000128" });
      expect(b.rows).toEqual([]);
    }
    const b = new ReceiptRowBuilder({ ...fr, training: trainingMarking(fr, null) }, 48);
    receiptBarcodeRow(b, { licence_number: "PZF-1234567", receipt_number: "RCT-000128" });
    expect(b.rows).toEqual([{ kind: "blank" }, { kind: "barcode", value: "20012345670000000128", caption: "ENT-RCT-000128" }]);
  });

  it("wraps and centres the mentions under a rule, and always ends with the training band", () => {
    const b = new ReceiptRowBuilder({ ...fr, training: trainingMarking(fr, null) }, 32);
    footerRows(b, ["Merci de votre visite et à bientôt →"]);
    expect(render(b.rows)).toEqual([
      `n|${"-".repeat(32)}|`,
      "n|   Merci de votre visite et à|",
      "n|           bientôt -|",
      `n|${"=".repeat(32)}|`,
      "b|      SIMULATION - FACTICE|",
      "b|          Entraînement|",
      `n|${"=".repeat(32)}|`,
    ]);
    const none = new ReceiptRowBuilder(fr, 32);
    footerRows(none, []);
    expect(none.rows).toEqual([]);
  });
});

describe("line texts", () => {
  const line = (extra: Partial<PricedLine>): PricedLine => ({ product_name: "Pneu", quantity: 1, unit_ttc_cents: 2250, vat_rate: 20, price_rule_label: "Soldes", ...extra });

  it.each([
    [{ list_unit_ttc_cents: 2500, reference_unit_ttc_cents: 3000 }, "short", false, ["Prix remisé -10_% (cat. 25,00_€)", "Prix de référence : 30,00_€ (-25_%)"]],
    [{ list_unit_ttc_cents: 2500 }, "full", true, ["Prix remisé -10_% (prix catalogue 25,00_€ TTC)"]],
    [{ list_unit_ttc_cents: 2500, reference_unit_ttc_cents: 2500 }, "short", false, ["Prix remisé -10_%", "Prix de référence : 25,00_€ (-10_%)"]],
    [{ list_unit_ttc_cents: 2000, reference_unit_ttc_cents: 3000 }, "short", false, []],
    [{ price_rule_label: "  ", list_unit_ttc_cents: 2500 }, "short", false, []],
    [{ reference_unit_ttc_cents: 2250 }, "short", false, []],
    // Less than a basis point off: the difference is told in money.
    [{ unit_ttc_cents: 999999, list_unit_ttc_cents: 1000000 }, "short", false, ["Prix remisé -0,01_€ (cat. 10_000,00_€)"]],
  ] as const)("explains %j", (extra, width, inclTax, expected) => {
    const texts = priceRuleLines(fr, line(extra), { width, inclTax });
    expect(texts.map((t) => t.replace(/[\u00A0\u202F]/g, "_"))).toEqual(expected);
  });

  it("names adjustments and payments", () => {
    expect(adjustmentLabel(fr, { kind: "promo_code", label: "  ", amount_cents: 100 })).toBe("Code promo");
    expect(adjustmentLabel(fr, { kind: "manual", input_percent: 15, amount_cents: 100 })).toBe("Remise 15\u202F%");
    expect(adjustmentLabel(fr, { kind: "manual", amount_cents: 100 })).toBe("Remise 1,00\u202F€");
    expect(paymentLabel(fr, "card", "short")).toBe("Carte");
    expect(paymentLabel(fr, "card", "full")).toBe("Carte bancaire");
    expect(paymentLabel(fr, "card", "short", "visa")).toBe("Visa");
    expect(paymentLabel(fr, "cash", "short", "visa")).toBe("Espèces");
    expect(paymentLabel(fr, "crypto", "full")).toBe("crypto");
  });

  it("groups pack lines where the pack's first line stood", () => {
    type L = { id: number; pack?: string };
    const items = groupPacks<L, { key: string }>(
      [{ id: 1 }, { id: 2, pack: "p" }, { id: 3, pack: "nope" }, { id: 4, pack: "p" }],
      [{ key: "p" }],
      { lineKey: (l) => l.pack, packKey: (p) => p.key },
    );
    expect(items).toEqual([
      { kind: "line", line: { id: 1 } },
      { kind: "pack", pack: { key: "p" }, lines: [{ id: 2, pack: "p" }, { id: 4, pack: "p" }] },
      { kind: "line", line: { id: 3, pack: "nope" } },
    ]);
  });

  it("merges like pack components, keeping the order of their first line", () => {
    const a = line({ product_name: "Tube", quantity: 1, eco_part_ttc_cents: 10, unit_identifiers: ["A1"] });
    const b = line({ product_name: "Patch", quantity: 3 });
    const c = line({ product_name: "Tube", quantity: 2, eco_part_ttc_cents: 20, unit_identifiers: ["A2"] });
    const used = line({ product_name: "Tube", quantity: 1, condition: "used" });
    const merged = mergePackComponents([a, b, c, used]);
    expect(merged.map((m) => [m.product_name, m.quantity, m.eco_part_ttc_cents, m.unit_identifiers, m.condition])).toEqual([
      ["Tube", 3, 30, ["A1", "A2"], undefined],
      ["Patch", 3, undefined, undefined, undefined],
      ["Tube", 1, undefined, undefined, "used"],
    ]);
    expect(a.quantity).toBe(1);
    expect(a.unit_identifiers).toEqual(["A1"]);
  });

  it("prints a midnight expiry as the day before", () => {
    expect(lastValidDay("2026-03-22T00:00:00Z").toISOString()).toBe("2026-03-21T23:59:59.999Z");
  });
});

it("keeps profile helpers for the settings screens", () => {
  expect(legalProfileFor("CH").vat.previewRates).toEqual([8.1, 2.6]);
});
