import { describe, expect, it } from "vitest";
import {
  PAPER_80MM,
  receiptContext,
  saleReceiptRows,
  type ReceiptLine,
  type SaleReceiptDocument,
} from "../src/index";
import { render } from "./render";

const ctx = receiptContext({ legal_country_code: "FR", document_locale: "fr", currency: "EUR", timezone: "Europe/Paris" });

function sale(lines: ReceiptLine[], extra: Partial<SaleReceiptDocument> = {}): SaleReceiptDocument {
  const ttc = lines.reduce((s, l) => s + l.unit_ttc_cents * l.quantity, 0);
  return {
    ctx,
    legal: null,
    has_logo: false,
    phone: null,
    occurred_at_label: "21/03/2025 14:05",
    receipt_number: "RCT-000200",
    lines,
    vat_breakdown: [{ vat_rate: 20, vat_scheme: "normal", vat_treatment: "standard", net_ht_cents: Math.round(ttc / 1.2), net_vat_cents: ttc - Math.round(ttc / 1.2), net_ttc_cents: ttc }],
    total_ht_cents: Math.round(ttc / 1.2),
    total_vat_cents: ttc - Math.round(ttc / 1.2),
    total_ttc_cents: ttc,
    payments: [{ label: "Espèces", tendered_cents: ttc }],
    change_cents: 0,
    ...extra,
  };
}

const item = (name: string, cents: number, extra: Partial<ReceiptLine> = {}): ReceiptLine => ({
  product_name: name,
  quantity: 1,
  unit_ttc_cents: cents,
  vat_rate: 20,
  ...extra,
});

const rowsOf = (doc: SaleReceiptDocument): string[] => render(saleReceiptRows(doc, PAPER_80MM));

describe("saleReceiptRows", () => {
  it("prints a space for every VAT letter once an exempt row is in the summary", () => {
    const lines = rowsOf(
      sale([item("Casque", 5000), item("Selle", 2000)], {
        vat_breakdown: [
          { vat_rate: 20, vat_scheme: "normal", vat_treatment: "standard", net_ht_cents: 4167, net_vat_cents: 833, net_ttc_cents: 5000 },
          { vat_rate: 0, vat_scheme: "normal", vat_treatment: "export", net_ht_cents: 2000, net_vat_cents: 0, net_ttc_cents: 2000 },
        ],
        total_ht_cents: 6167,
        total_vat_cents: 833,
        total_ttc_cents: 7000,
      }),
    );
    expect(lines).toContain("n|Casque                                   50,00_€|");
    expect(lines).toContain("n|Selle                                    20,00_€|");
    expect(lines).toContain("n|A                20_%    41,67     8,33    50,00|");
    expect(lines).toContain("n|Exonéré — Exportation                           |");
    expect(lines).toContain("n|                         20,00     0,00    20,00|");
    // The exemption mention of the first exempt treatment closes the receipt.
    expect(lines.at(-1)).toBe("n|     Exonération de TVA, art. 262 I du CGI|");
  });

  it("gives a pack its unit price rounded half away from zero and merges like components", () => {
    const lines = rowsOf(
      sale(
        [
          item("Chambre à air", 150, { pack_key: "p1", unit_identifiers: ["SN1"] }),
          item("Rustines", 50),
          item("Chambre à air", 151, { pack_key: "p1", unit_identifiers: ["SN2"] }),
        ],
        { packs: [{ key: "p1", name: "Lot de réparation", quantity: 2 }] },
      ),
    );
    // The pack stands where its first line stood; its two tubes share name, rate and condition.
    expect(lines.slice(4, 11)).toEqual([
      "n|Lot de réparation                         3,01_€|",
      "n|  2 x 1,51_€                                    |",
      "n|  2 × Chambre à air                 A|",
      "n|    N° d'identification : SN1 SN2               |",
      "n|Rustines                            A     0,50_€|",
      "n|------------------------------------------------|",
      "n|Nombre d'articles                              3|",
    ]);
  });

  it("counts a pack's line discounts as the discount total does, a negative one included", () => {
    const lines = rowsOf(
      sale(
        [
          item("Pneu", 3000, { pack_key: "p1", line_discount_cents: 100 }),
          item("Chambre à air", 800, { pack_key: "p1", line_discount_cents: -40 }),
        ],
        { packs: [{ key: "p1", name: "Kit hiver", quantity: 1 }], gross_ttc_cents: 3860 },
      ),
    );
    expect(lines).toContain("n|  Remise 0,60_€                          -0,60_€|");
    expect(lines).toContain("n|Remises sur articles                     -0,60_€|");
    expect(lines.filter((l) => l.includes("-1,00"))).toEqual([]);
  });

  it("splits a booking text that does not fit into two pairs", () => {
    const fits = rowsOf(sale([item("Révision", 6000)], { booking_collection: { paid_cents: 2000, rest_cents: 4000 } }));
    expect(fits).toContain("n|      Payé 20,00_€ · Reste à payer 40,00_€|");
    const long = rowsOf(sale([item("Révision", 6000)], { booking_collection: { paid_cents: 123456789, rest_cents: 123456789 } }));
    const at = long.indexOf("n|Payé                              1_234_567,89_€|");
    expect(long[at + 1]).toBe("n|Reste à payer                     1_234_567,89_€|");
  });

  it("prints discounts, eco part, condition, price rules, payments and change", () => {
    const lines = rowsOf(
      sale(
        [
          item("Vélo de ville", 22500, {
            condition: "refurbished",
            line_discount_cents: 2250,
            line_discount_input_percent: "10.00",
            eco_part_ttc_cents: 150,
            price_rule_label: "Soldes",
            list_unit_ttc_cents: 25000,
            reference_unit_ttc_cents: 30000,
          }),
        ],
        {
          vat_breakdown: [{ vat_rate: 20, vat_scheme: "normal", vat_treatment: "standard", net_ht_cents: 15625, net_vat_cents: 3125, net_ttc_cents: 18750 }],
          total_ht_cents: 15625,
          total_vat_cents: 3125,
          gross_ttc_cents: 25000,
          total_ttc_cents: 18750,
          adjustments: [
            { kind: "promo_code", label: " PRINTEMPS ", amount_cents: 1000 },
            { kind: "manual", input_cents: 500, amount_cents: 500 },
          ],
          payments: [{ label: "CB Visa", tendered_cents: 10000, detail: "Auto 123456" }, { label: "Espèces", tendered_cents: 9000 }],
          change_cents: 250,
        },
      ),
    );
    expect(lines.slice(4, 23)).toEqual([
      "n|Vélo de ville                       A   225,00_€|",
      "n|  Reconditionné                                 |",
      "n|  Prix remisé -10_% (cat. 250,00_€)             |",
      "n|  Prix de référence : 300,00_€ (-25_%)          |",
      "n|  Remise 10_%                           -22,50_€|",
      "n|  dont éco-part. 1,50_€                         |",
      "n|------------------------------------------------|",
      "n|Nombre d'articles                              1|",
      "n|Total avant remise                      250,00_€|",
      "n|Remises sur articles                    -22,50_€|",
      "n|Code promo PRINTEMPS                    -10,00_€|",
      "n|Remise 5,00_€                            -5,00_€|",
      "n|================================================|",
      "d|TOTAL           187,50_€|",
      "n|================================================|",
      "n|CB Visa                                 100,00_€|",
      "n|  Auto 123456                                   |",
      "n|Espèces                                  90,00_€|",
      "n|Rendu                                     2,50_€|",
    ]);
  });

  it("sells a gift card without VAT letter, 0 % row or VAT, and says why", () => {
    const lines = rowsOf(
      sale([item("Carte", 5000, { vat_rate: 0, stored_value: true })], {
        vat_breakdown: [{ vat_rate: 0, vat_scheme: "normal", vat_treatment: "standard", net_ht_cents: 5000, net_vat_cents: 0, net_ttc_cents: 5000 }],
        total_ht_cents: 5000,
        total_vat_cents: 0,
        total_ttc_cents: 5000,
      }),
    );
    expect(lines.slice(4, 6)).toEqual([
      "n|Carte cadeau (bon d'achat                50,00_€|",
      "n|  multi-usage)                                  |",
    ]);
    expect(lines.slice(12)).toEqual([
      "blank",
      "n|VENTILATION TVA (EUR)                           |",
      "n|Code             Taux       HT      TVA      TTC|",
      "n|Cartes cadeaux                             50,00|",
      "n|Total                     0,00     0,00    50,00|",
      "n|------------------------------------------------|",
      "n| Carte cadeau : bon d'achat multi-usage, vendu|",
      "n|sans TVA ; la TVA est due lors de l'utilisation|",
      "n|                  de la carte.|",
    ]);
  });

  it("prints margin-only sales as second-hand goods and total only", () => {
    const lines = rowsOf(
      sale([item("Vélo d'occasion", 30000, { vat_scheme: "margin" })], {
        vat_breakdown: [{ vat_rate: 20, vat_scheme: "margin", vat_treatment: "standard", net_ht_cents: 25000, net_vat_cents: 5000, net_ttc_cents: 30000 }],
        total_ht_cents: 25000,
        total_vat_cents: 5000,
        total_ttc_cents: 30000,
      }),
    );
    expect(lines[4]).toBe("n|Vélo d'occasion                         300,00_€|");
    const title = lines.indexOf("n|VENTILATION TVA (EUR)                           |");
    expect(lines.slice(title + 1, title + 3)).toEqual([
      "n|Biens d'occasion                          300,00|",
      "n|Total                                     300,00|",
    ]);
    expect(lines.at(-1)).toBe(`n|${centre("Régime particulier — Biens d'occasion")}|`);
  });

  it("prints the copy mention, the seller and the exchange under the header", () => {
    const lines = rowsOf(
      sale([item("Pneu", 3000)], {
        copy_mention: { head: "DUPLICATA", tail: "Réimpression du ticket d'origine" },
        exchange_refund_receipt_number: "RCT-000150",
        legal: {
          commercial_name: "Cycles", establishment_name: null, company_legal_name: null, company_legal_form: null,
          company_legal_country_code: null, company_registration_number: null, company_registry_number: null,
          company_registry_locality: null, company_vat_regime: null, legal_country_code: "FR", registration_number: null,
          activity_code: null, address_line1: null, address_line2: null, postal_code: null, city: null, country: null,
          website: null, document_locale: "fr", receipt_footer: null, operator_first_name: "Léa",
        },
      }),
    );
    expect(lines.slice(0, 10)).toEqual([
      "d|         Cycles|",
      "n|------------------------------------------------|",
      "n|Date                            21/03/2025 14:05|",
      "n|Ticket n°                             RCT-000200|",
      "n|Vendeur                                      Léa|",
      "n|Échange — retour                      RCT-000150|",
      "n|------------------------------------------------|",
      "b|                   DUPLICATA|",
      "n|        Réimpression du ticket d'origine|",
      "n|------------------------------------------------|",
    ]);
  });
});

function centre(text: string): string {
  return " ".repeat(Math.floor((48 - Array.from(text).length) / 2)) + text;
}
