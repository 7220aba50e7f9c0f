import { buildReceiptBarcode } from "../barcode/receipt-barcode";
import { codePointLength } from "../text/codepoints";
import { printableText } from "../text/printable";
import type { VatBreakdown } from "../vat/breakdown";
import type { ReceiptRowBuilder } from "./builder";
import { formatReceiptAmount, formatReceiptPercent } from "./context";
import { GIFT_CARD_COPY, RECEIPT_LABELS } from "./labels";
import type { ShopLegal } from "./shop-legal";
import { centreText, fitText, padLeft, padRight, widestText, wrapText } from "./text";
import { printedNumber } from "./training";
import { vatLetters } from "./vat-summary";

function filled(value: string | null | undefined): string {
  return typeof value === "string" ? value.trim() : "";
}

/** The logo, the shop's name in double size and its address and phone, centred. */
export function shopHeaderRows(
  b: ReceiptRowBuilder,
  hasLogo: boolean,
  name: string | null,
  legal: ShopLegal | null,
  phone: string | null | undefined,
): void {
  if (hasLogo) b.rows.push({ kind: "logo" });
  if (name !== null) b.text(centreText(name, Math.floor(b.columns / 2)), "double");
  const line1 = filled(legal?.address_line1);
  if (line1 !== "") b.centred(line1);
  const line2 = filled(legal?.address_line2);
  if (line2 !== "") b.centred(line2);
  const place = [filled(legal?.postal_code), filled(legal?.city)].filter((p) => p !== "").join(" ");
  if (place !== "") b.centred(place);
  const number = filled(phone);
  if (number !== "") b.centred(printableText(`${b.ctx.common.phone} ${number}`));
}

/**
 * The VAT table: one line per rate with its letter, the exempt treatments,
 * margin goods and gift cards, then the totals. The amount columns shrink
 * on narrow paper so the rate column keeps its room.
 */
export function vatTableRows(b: ReceiptRowBuilder, summary: VatBreakdown, totalTtcCents: number, sign = 1): void {
  const { ctx, columns } = b;
  const L = RECEIPT_LABELS[ctx.locale];
  const label = (t: string): string => printableText(t);
  const amount = (cents: number): string => printableText(formatReceiptAmount(ctx, sign * cents));

  b.blank();
  b.text(padRight(label(L.vatBreakdown(ctx.currency)), columns));

  if (summary.margin_only) {
    for (const [text, cents] of [
      [label(ctx.common.marginGoods), summary.margin_ttc_cents],
      [label(L.vatTotal), totalTtcCents],
    ] as const) {
      const a = amount(cents);
      const w = columns - codePointLength(a) - 2;
      b.text(padRight(fitText(text, w), w + 2) + a);
    }
    return;
  }

  const rates = [...summary.rows].sort((x, y) => x.vat_rate - y.vat_rate);
  const rateText = new Map(rates.map((r) => [r.vat_rate, printableText(formatReceiptPercent(ctx, r.vat_rate))]));
  const printed: string[] = [];
  for (const r of rates) printed.push(amount(r.ht_cents), amount(r.vat_cents), amount(r.ttc_cents));
  for (const r of summary.exempt_rows) printed.push(amount(r.ht_cents), amount(0), amount(r.ttc_cents));
  if (summary.has_margin) printed.push(amount(summary.margin_ttc_cents));
  if (summary.has_stored_value) printed.push(amount(summary.stored_value_ttc_cents));

  const u = widestText(printed, 7) + 2;
  const d = widestText([...rateText.values()], 0);
  const fit = (e: number): number => Math.min(u, Math.floor((columns - 4 - e) / 3));
  const rateLabel = label(L.vatRate);
  const p = fit(Math.max(d, codePointLength(rateLabel)));
  const m = p >= u - 2 ? p : fit(d);
  const h = columns - 3 * m;

  const amounts = (...cells: string[]): string => cells.map((c) => padLeft(c, m)).join("");
  const codeCell = (code: string, rate: string): string => padRight(code, 4) + padLeft(rate, h - 4);

  b.text(codeCell(label(L.vatCode), fitText(rateLabel, h - 4)) + amounts(label(L.exclTax), label(L.vat), label(L.inclTax)));

  const letters = vatLetters(rates);
  for (const r of rates) {
    b.text(
      codeCell(letters.get(r.vat_rate) ?? "", rateText.get(r.vat_rate) ?? "") +
        amounts(amount(r.ht_cents), amount(r.vat_cents), amount(r.ttc_cents)),
    );
  }

  const treatments: Readonly<Record<string, string>> = ctx.common.vatExemptTreatments;
  for (const r of summary.exempt_rows) {
    const name = label(`${ctx.common.vatExempt} — ${treatments[r.treatment] ?? r.treatment}`);
    const figures = amounts(amount(r.ht_cents), amount(0), amount(r.ttc_cents));
    if (codePointLength(name) < h) {
      b.text(padRight(name, h) + figures);
    } else {
      for (const piece of wrapText(name, columns)) b.text(padRight(piece, columns));
      b.text(" ".repeat(h) + figures);
    }
  }

  if (summary.has_margin) {
    b.text(padRight(label(ctx.common.marginGoods), h + 2 * m) + amounts(amount(summary.margin_ttc_cents)));
  }
  if (summary.has_stored_value) {
    const G = GIFT_CARD_COPY[ctx.locale];
    b.text(padRight(label(G.recapRow), h + 2 * m) + amounts(amount(summary.stored_value_ttc_cents)));
  }
  b.text(padRight(label(L.vatTotal), h) + amounts(amount(summary.ht_cents), amount(summary.vat_cents), amount(totalTtcCents)));
}

export interface BarcodeDocument {
  licence_number?: string | null;
  receipt_number: string;
}

/** The receipt's barcode under a blank row, when the shop's account number allows one. */
export function receiptBarcodeRow(b: ReceiptRowBuilder, doc: BarcodeDocument): void {
  if (!doc.licence_number) return;
  const digits = buildReceiptBarcode({ licenceNumber: doc.licence_number, receiptNumber: doc.receipt_number });
  if (digits === null) return;
  b.blank();
  b.rows.push({ kind: "barcode", value: digits, caption: printedNumber(b.ctx, doc.receipt_number) });
}

/** The legal mentions, centred under a rule, then the training band. */
export function footerRows(b: ReceiptRowBuilder, mentions: readonly string[]): void {
  if (mentions.length > 0) {
    b.thinRule();
    for (const mention of mentions) {
      for (const line of wrapText(printableText(mention), b.columns)) b.centred(line);
    }
  }
  b.trainingBand();
}
