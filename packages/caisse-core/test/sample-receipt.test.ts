import { describe, expect, it } from "vitest";
import {
  PAPER_58MM,
  PAPER_80MM,
  buildReceiptBytes,
  codePointLength,
  shopSampleReceiptRows,
  type CompanyIdentity,
  type EstablishmentLegal,
  type Translator,
} from "../src/index";
import { render } from "./render";

const SAMPLES: Record<string, Record<string, string>> = {
  fr: { "legal.preview_sample_article": "Exemple d'article", "legal.preview_sample_service": "Exemple de prestation" },
  de: { "legal.preview_sample_article": "Beispielartikel", "legal.preview_sample_service": "Beispieldienstleistung" },
  nl: { "legal.preview_sample_article": "Voorbeeldartikel", "legal.preview_sample_service": "Voorbeelddienst" },
};
const translate: Translator = (key, { lng }) => SAMPLES[lng]?.[key] ?? key;

const company: CompanyIdentity = { legal_name: "Vélos Martin", legal_form: "SARL", vat_regime: "real_normal", legal_country_code: "FR" };
const shop: EstablishmentLegal = {
  commercial_name: "Vélos Martin",
  legal_country_code: "FR",
  registration_number: "73282932000074",
  address_line1: "12 rue des Lilas",
  postal_code: "75011",
  city: "Paris",
  contact_phone: "01 23 45 67 89",
};
const settings = { locale: "fr", timezone: "Europe/Paris" };
const at = Date.UTC(2025, 2, 21, 13, 5);

describe("the shop's sample receipt", () => {
  it("lays out the French sample at 48 columns", () => {
    const rows = shopSampleReceiptRows(company, shop, settings, "Merci !", true, "Léa", true, PAPER_80MM, translate, { currency: "EUR" }, at);
    expect(render(rows)).toEqual([
      "logo",
      "d|      Vélos Martin|",
      "n|                12 rue des Lilas|",
      "n|                  75011 Paris|",
      "n|              Tél. 01 23 45 67 89|",
      "n|------------------------------------------------|",
      "n|Date                            21/03/2025 14:05|",
      "n|Ticket n°                             RCT-000128|",
      "n|Vendeur                                      Léa|",
      "n|------------------------------------------------|",
      "n|Exemple d'article                   B    24,00_€|",
      "n|Exemple de prestation               A    30,00_€|",
      "n|  2 x 15,00_€                                   |",
      "n|------------------------------------------------|",
      "n|Nombre d'articles                              3|",
      "n|================================================|",
      "d|TOTAL            54,00_€|",
      "n|================================================|",
      "n|Carte                                    54,00_€|",
      "blank",
      "n|VENTILATION TVA (EUR)                           |",
      "n|Code             Taux       HT      TVA      TTC|",
      "n|A               5,5_%    28,44     1,56    30,00|",
      "n|B                20_%    20,00     4,00    24,00|",
      "n|Total                    48,44     5,56    54,00|",
      "blank",
      "barcode 10000000010000000128 RCT-000128",
      "n|------------------------------------------------|",
      "n|              Vélos Martin - SARL|",
      "n|              SIRET 73282932000074|",
      "n|                12 rue des Lilas|",
      "n|                  75011 Paris|",
      "n|                    Merci !|",
    ]);
    // Every normal row fits the paper, the double one half of it.
    for (const row of rows ?? []) {
      if (row.kind !== "text") continue;
      expect(codePointLength(row.text)).toBeLessThanOrEqual(row.emphasis === "double" ? 24 : 48);
    }
  });

  it("marks a training receipt with three bands and the ENT- prefix", () => {
    const rows = shopSampleReceiptRows(company, shop, settings, "", false, "Léa", false, PAPER_80MM, translate, { currency: "EUR", training: { supervisorName: " Marc " } }, at);
    const lines = render(rows);
    const band = [
      "n|================================================|",
      "b|              SIMULATION - FACTICE|",
      "b| Entraînement - sous la responsabilité de Marc|",
      "n|================================================|",
    ];
    expect(lines.slice(0, 4)).toEqual(band);
    expect(lines.slice(-4)).toEqual(band);
    const afterItems = lines.indexOf("n|  2 x 15,00_€                                   |") + 1;
    expect(lines.slice(afterItems, afterItems + 5)).toEqual([...band, "n|------------------------------------------------|"]);
    expect(lines).toContain("n|Ticket n°                         ENT-RCT-000128|");
    expect(lines).toContain("barcode 10000000010000000128 ENT-RCT-000128");
    // No operator unless the shop shows it.
    expect(lines.some((l) => l.includes("Vendeur"))).toBe(false);
  });

  it("shrinks the columns at 32 and still encodes to bytes", () => {
    const rows = shopSampleReceiptRows(company, shop, settings, null, false, null, false, PAPER_58MM, translate, { currency: "EUR" }, at)!;
    const lines = render(rows);
    expect(lines).toContain("n|Exemple d'article   B    24,00_€|");
    expect(lines).toContain("n|Exemple de          A    30,00_€|");
    expect(lines).toContain("n|  prestation                    |");
    expect(lines).toContain("n|A     5,5_%  28,44   1,56  30,00|");
    expect(lines).toContain("d|TOTAL    54,00_€|");
    const bytes = buildReceiptBytes(rows, { columns: 32, codeTable: 19, cut: true });
    expect(bytes.slice(-4)).toEqual([0x1d, 0x56, 0x42, 0x00]);
  });

  it.each<[string, Translator]>([
    ["the key itself", (key) => key],
    ["the key without its namespace", (key) => key.slice(key.indexOf(".") + 1)],
    ["an empty text", () => ""],
  ])("never prints a key when the translator answers %s", (_case, answer) => {
    const english = { locale: "en", timezone: "Europe/Paris" };
    const names = (s: typeof settings) =>
      render(shopSampleReceiptRows(company, shop, s, null, false, null, false, PAPER_80MM, answer, { currency: "EUR" }, at)).filter((l) =>
        /prestation|preview|Sample/.test(l),
      );
    expect(names(settings)).toEqual(["n|Exemple de prestation               A    30,00_€|"]);
    expect(names(english)).toEqual(["n|Sample item                         B     €24.00|", "n|Sample service                      A     €30.00|"]);
  });

  it("prints nothing for a shop with nothing to show", () => {
    expect(shopSampleReceiptRows(null, null, null, "  ", true, "Léa", false, PAPER_80MM, translate, { currency: "EUR" }, at)).toBeNull();
    expect(shopSampleReceiptRows({}, { legal_country_code: "FR" }, settings, "", false, null, false, PAPER_80MM, translate, { currency: "EUR" }, at)).toBeNull();
    // A footer alone is something to print.
    expect(shopSampleReceiptRows(null, null, settings, "Merci !", false, null, false, PAPER_80MM, translate, { currency: "EUR" }, at)).not.toBeNull();
  });

  it("speaks German in Austria, with the Austrian preview rates", () => {
    const rows = shopSampleReceiptRows(
      { legal_name: "Radhaus GmbH", legal_form: "GmbH", legal_country_code: "AT" },
      { commercial_name: "Radhaus", legal_country_code: "AT" },
      { locale: null, timezone: null },
      "",
      false,
      null,
      false,
      PAPER_80MM,
      translate,
      { currency: "EUR" },
      at,
    );
    expect(render(rows).slice(1, 21)).toEqual([
      "n|------------------------------------------------|",
      "n|Datum                           21.03.2025 14:05|",
      "n|Beleg-Nr.                             RCT-000128|",
      "n|------------------------------------------------|",
      "n|Beispielartikel                     B    €_24,00|",
      "n|Beispieldienstleistung              A    €_30,00|",
      "n|  2 x €_15,00                                   |",
      "n|------------------------------------------------|",
      "n|Anzahl Artikel                                 3|",
      "n|================================================|",
      "d|SUMME            €_54,00|",
      "n|================================================|",
      "n|Karte                                    €_54,00|",
      "blank",
      "n|MWST-AUFSTELLUNG (EUR)                          |",
      "n|Code             Satz    Netto     MwSt   Brutto|",
      "n|A                10_%    27,27     2,73    30,00|",
      "n|B                20_%    20,00     4,00    24,00|",
      "n|Summe                    47,27     6,73    54,00|",
      "blank",
    ]);
  });

  it("speaks Dutch in Belgium when asked, with Belgian rates and registration", () => {
    const rows = shopSampleReceiptRows(
      { legal_name: "Fietsen Peeters", legal_form: "BV", registration_number: "0403.170.701", legal_country_code: "BE" },
      { commercial_name: "Fietsen Peeters", legal_country_code: "BE" },
      { locale: "nl", timezone: null },
      "",
      false,
      null,
      false,
      PAPER_80MM,
      translate,
      { currency: "EUR" },
      at,
    );
    const lines = render(rows);
    expect(lines).toContain("n|Bon nr.                               RCT-000128|");
    expect(lines).toContain("n|Voorbeeldartikel                    B    €_24,00|");
    expect(lines).toContain("d|TOTAAL           €_54,00|");
    expect(lines.slice(lines.indexOf("n|BTW-OVERZICHT (EUR)                             |") + 1).slice(0, 4)).toEqual([
      "n|Code           Tarief    Excl.      Btw    Incl.|",
      "n|A                  6%    28,30     1,70    30,00|",
      "n|B                 21%    19,83     4,17    24,00|",
      "n|Totaal                   48,13     5,87    54,00|",
    ]);
    expect(lines.slice(-2)).toEqual([
      "n|              Fietsen Peeters - BV|",
      "n|        Ondernemingsnummer 0403.170.701|",
    ]);
  });
});
