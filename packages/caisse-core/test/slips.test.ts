import { describe, expect, it } from "vitest";
import { PAPER_58MM, PAPER_80MM, buildReceiptBytes, giftCardSlipFor, geometryForColumns, testPageRows } from "../src/index";
import { render } from "./render";

const company = { legal_name: "Vélos Martin SARL" };
const shop = { commercial_name: "Vélos Martin", legal_country_code: "FR", address_line1: "12 rue des Lilas", contact_phone: "01 23 45 67 89" };
const settings = { locale: "fr", timezone: "Europe/Paris" };
// Midnight in Paris: the card is valid through the day before.
const card = { code: "GC-ABCD2345WXYZ", amount_cents: 5000, expires_at: "2026-03-21T23:00:00Z" };
const soldAt = Date.UTC(2025, 2, 21, 13, 5);

describe("gift-card slip", () => {
  it("prints title, amount and grouped code in double size at 48 columns", () => {
    expect(render(giftCardSlipFor(company, shop, settings, card, "RCT-000128", soldAt, PAPER_80MM, { currency: "EUR" }))).toEqual([
      "d|      Vélos Martin|",
      "n|                12 rue des Lilas|",
      "n|              Tél. 01 23 45 67 89|",
      "n|------------------------------------------------|",
      "d|      CARTE CADEAU|",
      "blank",
      "d|        50,00_€|",
      "blank",
      "d|   GC-ABCD-2345-WXYZ|",
      "barcode GC-ABCD2345WXYZ GC-ABCD-2345-WXYZ",
      "blank",
      "n|          Valable jusqu'au 21/03/2026|",
      "n| Utilisable dans toutes les boutiques de Vélos|",
      "n|                  Martin SARL|",
      "n|------------------------------------------------|",
      "n|Date                            21/03/2025 14:05|",
      "n|Ticket n°                             RCT-000128|",
    ]);
  });

  it("prints the 17-character code bold at full width on 32 columns", () => {
    const lines = render(giftCardSlipFor(company, shop, settings, card, "RCT-000128", soldAt, PAPER_58MM, { currency: "EUR" }));
    expect(lines).toContain("d|  CARTE CADEAU|");
    expect(lines).toContain("b|       GC-ABCD-2345-WXYZ|");
    expect(lines).toContain("n|  Valable jusqu'au 21/03/2026|");
  });

  it("falls back to the shop's name, marks training and still prints without a drawable code", () => {
    const lines = render(
      giftCardSlipFor(null, shop, settings, { ...card, code: "CARTE-é" }, "RCT-000128", soldAt, PAPER_80MM, {
        currency: "EUR",
        training: { supervisorName: null },
      }),
    );
    expect(lines.slice(0, 4)).toEqual([
      "n|================================================|",
      "b|              SIMULATION - FACTICE|",
      "b|                  Entraînement|",
      "n|================================================|",
    ]);
    expect(lines.slice(-4)).toEqual(lines.slice(0, 4));
    expect(lines).toContain("d|        CARTE-é|");
    expect(lines.some((l) => l.startsWith("barcode"))).toBe(false);
    const shops = lines.indexOf("n| Utilisable dans toutes les boutiques de Vélos|");
    expect(lines[shops + 1]).toBe(`n|${" ".repeat(21)}Martin|`);
    expect(lines).toContain("n|Ticket n°                         ENT-RCT-000128|");
  });

  it("gives no slip without an expiry date or without any shop record", () => {
    expect(giftCardSlipFor(company, shop, settings, { ...card, expires_at: null }, "RCT-1", soldAt, PAPER_80MM, { currency: "EUR" })).toBeNull();
    expect(giftCardSlipFor(null, null, settings, card, "RCT-1", soldAt, PAPER_80MM, { currency: "EUR" })).toBeNull();
  });
});

describe("testPageRows", () => {
  it.each([32, 48])("lays the test page out at %i columns", (columns) => {
    const rule = `n|${"=".repeat(columns)}|`;
    expect(render(testPageRows(columns))).toEqual([
      rule,
      "d|TEST|",
      rule,
      `n|${"1234567890".repeat(5).slice(0, columns)}|`,
      `n|${columns} cols|`,
      "n|àâäçéèêëîïôöùûüÿ ÀÉÈÇ|",
      "n|€ £ × ° ½ « » œ ß ñ|",
      "n|Normal|",
      "b|Gras|",
      "barcode TEST-0123456789 TEST-0123456789",
      rule,
    ]);
  });

  it("carries the ruler 1 to 0 three times then 1 and 2 at 32 columns", () => {
    const ruler = testPageRows(32)[3];
    expect(ruler).toEqual({ kind: "text", text: "12345678901234567890123456789012", emphasis: "normal" });
  });

  it("encodes to printer bytes with every accent in the code page", () => {
    const bytes = buildReceiptBytes(testPageRows(42), { columns: geometryForColumns(42).columns, codeTable: 19, cut: false });
    const accents = [0x85, 0x83, 0x84, 0x87, 0x82, 0x8a, 0x88, 0x89, 0x8c, 0x8b, 0x93, 0x94, 0x97, 0x96, 0x81, 0x98, 0x20, 0xb7, 0x90, 0xd4, 0x80];
    const at = bytes.findIndex((_, i) => accents.every((b, j) => bytes[i + j] === b));
    expect(at).toBeGreaterThan(0);
  });
});
