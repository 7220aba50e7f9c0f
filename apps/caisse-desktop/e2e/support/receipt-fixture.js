// Swiss and English receipts laid out by the core package and encoded as
// printer bytes. Bundled once and run unchanged in Node, Chromium and the
// host's web view, so the bytes can be compared engine against engine.
import {
  buildReceiptBytes,
  geometryForColumns,
  giftCardSlipFor,
  receiptContext,
  saleReceiptRows,
  shopSampleReceiptRows,
  vatFromTtc,
} from "@pelzo/caisse-core";

const NOW = Date.UTC(2025, 2, 21, 13, 5);
const SAMPLE_NAMES = { "legal.preview_sample_article": "Sample article", "legal.preview_sample_service": "Sample service" };
const translate = (key) => SAMPLE_NAMES[key] ?? "";

const SHOPS = [
  ["CH", "fr"],
  ["CH", "de"],
  ["CH", "it"],
  ["CH", "en"],
  ["FR", "en"],
  ["BE", "en"],
  ["DE", "en"],
  ["AT", "en"],
  [null, "en"],
  ["FR", "fr"],
];

function wideSale(country, locale) {
  const ctx = receiptContext({ legal_country_code: country, document_locale: locale, currency: null, timezone: null });
  const items = [
    [123456789, ctx.pack.vat.previewRates[0]],
    [100000, ctx.pack.vat.previewRates[1]],
    [-4050, ctx.pack.vat.previewRates[1]],
  ];
  const vat_breakdown = items.map(([cents, rate]) => {
    const v = vatFromTtc(cents, rate, ctx.currency);
    return { vat_rate: rate, vat_scheme: "normal", vat_treatment: "standard", net_ht_cents: v.htCents, net_vat_cents: v.vatCents, net_ttc_cents: cents };
  });
  const sum = (f) => vat_breakdown.reduce((s, l) => s + f(l), 0);
  const total = sum((l) => l.net_ttc_cents);
  return {
    ctx,
    legal: null,
    has_logo: false,
    phone: "+41 21 000 00 00",
    occurred_at_label: "21/03/2025 14:05",
    receipt_number: "RCT-000128",
    licence_number: "PZC-000001",
    lines: items.map(([cents, rate], i) => ({
      product_name: `Item ${i + 1}`,
      quantity: i === 1 ? 3 : 1,
      unit_ttc_cents: i === 1 ? Math.round(cents / 3) : cents,
      vat_rate: rate,
      line_discount_cents: i === 0 ? 1234 : undefined,
      line_discount_input_percent: i === 0 ? 1.5 : undefined,
    })),
    vat_breakdown,
    total_ht_cents: sum((l) => l.net_ht_cents),
    total_vat_cents: sum((l) => l.net_vat_cents),
    total_ttc_cents: total,
    gross_ttc_cents: total + 1234,
    payments: [{ label: "Card", tendered_cents: total }],
    change_cents: 0,
  };
}

const hex = (bytes) => bytes.map((b) => b.toString(16).padStart(2, "0")).join("");

export function receiptBytes() {
  const out = {};
  for (const [country, locale] of SHOPS) {
    const establishment = { commercial_name: "Velo Shop", legal_country_code: country, city: "Lausanne", postal_code: "1003" };
    const company = { legal_name: "Velo Shop SA", legal_country_code: country };
    const settings = { locale, timezone: null };
    const currency = country === "CH" ? "CHF" : "EUR";
    for (const columns of [32, 42, 48]) {
      const paper = geometryForColumns(columns);
      const name = `${country ?? "generic"}-${locale}-${columns}`;
      const sample = shopSampleReceiptRows(company, establishment, settings, "Thank you", false, null, false, paper, translate, { currency }, NOW);
      const wide = saleReceiptRows(wideSale(country, locale), paper);
      const slip = giftCardSlipFor(
        company,
        establishment,
        settings,
        { code: "PZG123456789ABC", amount_cents: 1234567, expires_at: "2026-03-22T00:00:00Z" },
        "RCT-000128",
        NOW,
        paper,
        { currency },
      );
      for (const [kind, rows] of [["sample", sample], ["wide", wide], ["slip", slip]]) {
        out[`${name}-${kind}`] = hex(buildReceiptBytes(rows ?? [], { columns, codeTable: 19, cut: true }));
      }
    }
  }
  return out;
}
