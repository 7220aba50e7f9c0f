import { describe, expect, it } from "vitest";
import {
  formatReceiptAmount,
  geometryForColumns,
  printableText,
  receiptContext,
  RECEIPT_COLUMNS,
  saleReceiptRows,
  vatFromTtc,
  type ReceiptContext,
  type ReceiptLine,
  type ReceiptRow,
  type SaleReceiptDocument,
} from "../src/index";
import { render } from "./render";

const context = (country: string, locale: string): ReceiptContext =>
  receiptContext({ legal_country_code: country, document_locale: locale, currency: null, timezone: null });
const fr = context("FR", "fr");

// A sale of one line per rate, its VAT worked out as the till does.
function sale(ctx: ReceiptContext, items: [number, number][]): SaleReceiptDocument {
  const lines: ReceiptLine[] = items.map(([cents, rate], i) => ({ product_name: `Article ${i + 1}`, quantity: 1, unit_ttc_cents: cents, vat_rate: rate }));
  const vat_breakdown = items.map(([cents, rate]) => {
    const v = vatFromTtc(cents, rate, ctx.currency);
    return { vat_rate: rate, vat_scheme: "normal", vat_treatment: "standard", net_ht_cents: v.htCents, net_vat_cents: v.vatCents, net_ttc_cents: cents };
  });
  const sum = (f: (l: (typeof vat_breakdown)[number]) => number): number => vat_breakdown.reduce((s, l) => s + f(l), 0);
  const total = sum((l) => l.net_ttc_cents);
  return {
    ctx,
    legal: null,
    has_logo: false,
    phone: null,
    occurred_at_label: "21/03/2025 14:05",
    receipt_number: "RCT-000200",
    lines,
    vat_breakdown,
    total_ht_cents: sum((l) => l.net_ht_cents),
    total_vat_cents: sum((l) => l.net_vat_cents),
    total_ttc_cents: total,
    payments: [{ label: "Carte", tendered_cents: total }],
    change_cents: 0,
  };
}

const rowsAt = (doc: SaleReceiptDocument, columns: number): ReceiptRow[] => saleReceiptRows(doc, geometryForColumns(columns));
const totalAndTable = (rows: ReceiptRow[]): string[] => {
  const printed = render(rows);
  const from = printed.findIndex((r) => r.startsWith("d|"));
  return [...printed.slice(from, from + 2), ...printed.slice(printed.indexOf("blank", from) + 2)];
};

describe("amounts wider than the sized columns", () => {
  it("puts the figures under their line at 32 columns once 1 000,00 would touch its neighbour", () => {
    expect(totalAndTable(rowsAt(sale(fr, [[120000, 20]]), 32))).toEqual([
      "d|TOTAL           |",
      "d|      1_200,00_€|",
      "n|Code Taux                       |",
      "n|          HT       TVA       TTC|",
      "n|A    20_%                       |",
      "n|    1_000,00    200,00  1_200,00|",
      "n|Total                           |",
      "n|    1_000,00    200,00  1_200,00|",
    ]);
  });

  it.each([
    [
      32,
      [
        "d|TOTAL           |",
        "d|    123_486,78_€|",
        "n|Code Taux                       |",
        "n|A    5,5_%                      |",
        "n|  HT                       28,44|",
        "n|  TVA                       1,56|",
        "n|  TTC                      30,00|",
        "n|B    20_%                       |",
        "n|  HT                  102_880,65|",
        "n|  TVA                  20_576,13|",
        "n|  TTC                 123_456,78|",
        "n|Total                           |",
        "n|  HT                  102_909,09|",
        "n|  TVA                  20_577,69|",
        "n|  TTC                 123_486,78|",
      ],
    ],
    [
      42,
      [
        "d|TOTAL    123_486,78_€|",
        "n|==========================================|",
        "n|Code Taux         HT        TVA        TTC|",
        "n|A   5,5_%      28,44       1,56      30,00|",
        "n|B    20_% 102_880,65  20_576,13 123_456,78|",
        "n|Total     102_909,09  20_577,69 123_486,78|",
      ],
    ],
    [
      48,
      [
        "d|TOTAL       123_486,78_€|",
        "n|================================================|",
        "n|Code    Taux          HT         TVA         TTC|",
        "n|A      5,5_%       28,44        1,56       30,00|",
        "n|B       20_%  102_880,65   20_576,13  123_456,78|",
        "n|Total         102_909,09   20_577,69  123_486,78|",
      ],
    ],
  ])("lays out 123 456,78 € at %i columns", (columns, expected) => {
    expect(totalAndTable(rowsAt(sale(fr, [[12345678, 20], [3000, 5.5]]), columns))).toEqual(expected);
  });

  const contexts = [context("FR", "fr"), context("CH", "fr"), context("CH", "de"), context("FR", "en"), context("AT", "de"), context("BE", "nl"), context("FR", "pl")];
  const amounts = [1, 99_999, 100_000, 999_999, 1_000_000, 9_999_999, 10_000_000];

  it.each(RECEIPT_COLUMNS)("keeps every row within %i columns and every VAT figure apart, whatever the amount", (columns) => {
    for (const ctx of contexts) {
      for (const cents of amounts) {
        const doc = sale(ctx, [[cents, 20], [cents + 1, 5.5]]);
        const rows = rowsAt(doc, columns);
        const figures = new Set(
          [
            ...doc.vat_breakdown.flatMap((l) => [l.net_ht_cents, l.net_vat_cents, l.net_ttc_cents]),
            doc.total_ht_cents,
            doc.total_vat_cents,
            doc.total_ttc_cents,
          ].map((c) => printableText(formatReceiptAmount(ctx, c))),
        );
        const texts = rows.flatMap((r) => (r.kind === "text" ? [r] : []));
        for (const r of texts) {
          const room = r.emphasis === "double" ? Math.floor(columns / 2) : columns;
          expect([...r.text].length, `${ctx.tag} ${cents}: ${r.text}`).toBeLessThanOrEqual(room);
        }
        expect(texts.some((r) => r.text.includes("…")), `${ctx.tag} ${cents}: nothing cut`).toBe(false);
        const table = texts.slice(texts.findIndex((r) => /\(CHF|EUR\)/.test(r.text)) + 1);
        for (const r of table) {
          expect([...r.text].length, `${ctx.tag} ${cents}: ${r.text}`).toBe(columns);
          for (const token of r.text.split(" ").filter((t) => /\d/.test(t) && !t.includes("%"))) {
            expect(figures, `${ctx.tag} ${cents} at ${columns}: ${r.text}`).toContain(token);
          }
        }
      }
    }
  });
});
