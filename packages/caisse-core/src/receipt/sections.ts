import { buildReceiptBarcode } from "../barcode/receipt-barcode";
import { codePointLength } from "../text/codepoints";
import { printableText } from "../text/printable";
import type { VatBreakdown } from "../vat/breakdown";
import type { ReceiptRowBuilder } from "./builder";
import { formatReceiptAmount, formatReceiptPercent } from "./context";
import { GIFT_CARD_COPY, RECEIPT_LABELS } from "./labels";
import type { ShopLegal } from "./shop-legal";
import { centreText, fitText, labelAmountLine, padLeft, padRight, widestText, wrapText } from "./text";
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

  const letters = vatLetters(rates);
  const G = GIFT_CARD_COPY[ctx.locale];
  const treatments: Readonly<Record<string, string>> = ctx.common.vatExemptTreatments;
  const figureLabels = [label(L.exclTax), label(L.vat), label(L.inclTax)] as const;
  const lines: TableLine[] = [
    { kind: "code", code: label(L.vatCode), rate: rateLabel, figures: figureLabels, header: true },
    ...rates.map((r): TableLine => ({
      kind: "code",
      code: letters.get(r.vat_rate) ?? "",
      rate: rateText.get(r.vat_rate) ?? "",
      figures: [amount(r.ht_cents), amount(r.vat_cents), amount(r.ttc_cents)],
    })),
    ...summary.exempt_rows.map((r): TableLine => ({
      kind: "label",
      label: label(`${ctx.common.vatExempt} — ${treatments[r.treatment] ?? r.treatment}`),
      figures: [amount(r.ht_cents), amount(0), amount(r.ttc_cents)],
    })),
    ...(summary.has_margin ? [{ kind: "last" as const, label: label(ctx.common.marginGoods), figure: amount(summary.margin_ttc_cents) }] : []),
    ...(summary.has_stored_value ? [{ kind: "last" as const, label: label(G.recapRow), figure: amount(summary.stored_value_ttc_cents) }] : []),
    {
      kind: "label",
      label: label(L.vatTotal),
      figures: [amount(summary.ht_cents), amount(summary.vat_cents), amount(totalTtcCents)],
      short: true,
    },
  ];

  // Each figure needs a space before it; when the sized columns leave none,
  // a line goes onto two rows, and when three figures cannot share a row at
  // all, each figure gets a row of its own under the line's label.
  const widest = widestText(lines.flatMap((l) => (l.kind === "last" ? [l.figure] : [...l.figures])), 0);
  if (m > widest) {
    for (const line of lines) for (const row of tableRows(line, columns, m, h)) b.text(row);
    return;
  }
  const wide = Math.floor(columns / 3);
  for (const line of lines) {
    for (const row of widest < wide ? wrappedRows(line, columns, wide) : stackedRows(line, columns, figureLabels)) b.text(row);
  }
}

type TableLine =
  | { kind: "code"; code: string; rate: string; figures: readonly [string, string, string]; header?: boolean }
  | { kind: "label"; label: string; figures: readonly [string, string, string]; short?: boolean }
  | { kind: "last"; label: string; figure: string };

const cells = (figures: readonly string[], m: number): string => figures.map((c) => padLeft(c, m)).join("");

// Today's layout: the code and rate (or a label) in a first column h wide,
// then three amount columns m wide; only a long exempt label takes rows of its own.
function tableRows(line: TableLine, columns: number, m: number, h: number): string[] {
  switch (line.kind) {
    case "code":
      return [padRight(line.code, 4) + padLeft(line.header === true ? fitText(line.rate, h - 4) : line.rate, h - 4) + cells(line.figures, m)];
    case "label":
      if (line.short === true || codePointLength(line.label) < h) return [padRight(line.label, h) + cells(line.figures, m)];
      return [...wrapText(line.label, columns).map((piece) => padRight(piece, columns)), " ".repeat(h) + cells(line.figures, m)];
    case "last":
      return [padRight(line.label, h + 2 * m) + cells([line.figure], m)];
  }
}

function firstColumn(line: TableLine, columns: number): string[] {
  const text = line.kind === "code" ? padRight(line.code, 5) + line.rate : line.label;
  return wrapText(text, columns).map((piece) => padRight(piece, columns));
}

// The line's first column on rows of its own, its figures on the row under it.
function wrappedRows(line: TableLine, columns: number, m: number): string[] {
  if (line.kind === "last") {
    if (codePointLength(line.label) < columns - m) return [padRight(line.label, columns - m) + padLeft(line.figure, m)];
    return [...firstColumn(line, columns), padLeft(line.figure, columns)];
  }
  return [...firstColumn(line, columns), " ".repeat(columns - 3 * m) + cells(line.figures, m)];
}

// The line's first column, then each figure after its column's name.
function stackedRows(line: TableLine, columns: number, names: readonly [string, string, string]): string[] {
  if (line.kind === "last") {
    if (codePointLength(line.label) + 2 + codePointLength(line.figure) <= columns) return [labelAmountLine(line.label, line.figure, columns)];
    return [...firstColumn(line, columns), padLeft(line.figure, columns)];
  }
  const head = firstColumn(line, columns);
  if (line.kind === "code" && line.header === true) return head;
  return [...head, ...line.figures.map((figure, i) => labelAmountLine(`  ${names[i]}`, figure, columns))];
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
