import { lineDisplayName } from "../sales/line-name";
import { printableText } from "../text/printable";
import { ReceiptRowBuilder } from "../receipt/builder";
import { formatReceiptMoney, type ReceiptContext } from "../receipt/context";
import { GIFT_CARD_COPY, RECEIPT_LABELS, type GiftCardCopy, type ReceiptLabels } from "../receipt/labels";
import {
  adjustmentLabel,
  conditionLabel,
  groupPacks,
  lineDiscountLabel,
  mergePackComponents,
  priceRuleLines,
  type PricedLine,
  type ReceiptItem,
  type TicketAdjustment,
} from "../receipt/line-texts";
import type { PaperGeometry } from "../receipt/paper";
import type { ReceiptRow } from "../receipt/row";
import { footerRows, receiptBarcodeRow, shopHeaderRows, vatTableRows } from "../receipt/sections";
import { legalBlock, type ShopLegal } from "../receipt/shop-legal";
import { centreText, labelAmountLine, padLeft, padRight, widestText, wrapText } from "../receipt/text";
import { printedNumber } from "../receipt/training";
import { vatLetters, vatSummaryWithStoredValue, type VatBreakdownLine } from "../receipt/vat-summary";
import { codePointLength } from "../text/codepoints";
import type { VatBreakdown } from "../vat/breakdown";

export interface ReceiptLine extends PricedLine {
  product_name: string;
  stored_value?: boolean | null;
  pack_key?: string | null;
}

export interface ReceiptPack {
  key: string;
  name: string;
  quantity: number;
  line_discount_input_percent?: number | string | null;
  line_discount_input_cents?: number | null;
}

export interface ReceiptPayment {
  /** Printed unchanged. */
  label: string;
  tendered_cents: number;
  detail?: string | null;
}

export interface SaleReceiptDocument {
  ctx: ReceiptContext;
  legal: ShopLegal | null;
  has_logo: boolean;
  phone: string | null;
  occurred_at_label: string;
  receipt_number: string;
  exchange_refund_receipt_number?: string | null;
  copy_mention?: { head: string; tail: string } | null;
  lines: readonly ReceiptLine[];
  packs?: readonly ReceiptPack[] | null;
  vat_breakdown: readonly VatBreakdownLine[];
  total_ht_cents: number;
  total_vat_cents: number;
  total_ttc_cents: number;
  gross_ttc_cents?: number | null;
  adjustments?: readonly TicketAdjustment[] | null;
  payments: readonly ReceiptPayment[];
  change_cents: number;
  booking_collection?: { paid_cents: number; rest_cents: number } | null;
  licence_number?: string | null;
}

const lineTotal = (line: ReceiptLine): number => line.unit_ttc_cents * line.quantity;

// One rule for a pack's discount row and the receipt's discount total: every
// line discount counts, a negative one (a price raised by hand) included.
const lineDiscountTotal = (lines: readonly ReceiptLine[]): number =>
  lines.reduce((s, l) => s + (l.line_discount_cents ?? 0), 0);

// The total prints at double width, so it is laid out on half the columns; a
// label that would be cut goes on a double row of its own above the amount,
// and an amount too wide even for that prints in bold at full width.
function totalRows(b: ReceiptRowBuilder, label: string, amount: string): void {
  const half = Math.floor(b.columns / 2);
  const labelWidth = codePointLength(label);
  const amountWidth = codePointLength(amount);
  if (labelWidth + 2 + amountWidth <= half) b.text(labelAmountLine(label, amount, half), "double");
  else if (labelWidth <= half && amountWidth <= half) {
    b.text(padRight(label, half), "double");
    b.text(padLeft(amount, half), "double");
  } else b.text(labelAmountLine(label, amount, b.columns), "bold");
}

type SaleItem = ReceiptItem<ReceiptLine, ReceiptPack>;

const itemTotal = (item: SaleItem): number =>
  item.kind === "line" ? lineTotal(item.line) : item.lines.reduce((sum, line) => sum + lineTotal(line), 0);

/** What every row group of one receipt reads: the builder, the texts and the money format. */
interface SaleLayout {
  builder: ReceiptRowBuilder;
  ctx: ReceiptContext;
  columns: number;
  labels: ReceiptLabels;
  giftCardCopy: GiftCardCopy;
  money: (cents: number) => string;
  /** A continuation row: two spaces in, padded to the paper's width. */
  indented: (text: string) => string;
}

/** The item column's geometry: amounts right-aligned on one width, names wrapped beside them. */
interface ItemColumns {
  amountWidth: number;
  nameWidth: number;
  letterOf: (line: ReceiptLine) => string;
}

/** Date, receipt number, seller and the exchanged receipt, between thin rules. */
function ticketIdentityRows(layout: SaleLayout, doc: SaleReceiptDocument): void {
  const { builder, ctx, labels } = layout;
  builder.thinRule();
  builder.pair(printableText(labels.date), doc.occurred_at_label);
  builder.pair(printableText(labels.receiptNumber), printedNumber(ctx, doc.receipt_number));
  const seller = doc.legal?.operator_first_name?.trim();
  if (seller) builder.pair(printableText(labels.seller), seller);
  if (doc.exchange_refund_receipt_number) {
    builder.pair(printableText(labels.exchangeReturn), printedNumber(ctx, doc.exchange_refund_receipt_number));
  }
  builder.thinRule();
}

/** A duplicate's mention: its head in bold, its explanation wrapped and centred. */
function copyMentionRows(layout: SaleLayout, mention: { head: string; tail: string }): void {
  const { builder, columns } = layout;
  builder.text(centreText(mention.head, columns), "bold");
  for (const line of wrapText(mention.tail, columns)) builder.centred(line);
  builder.thinRule();
}

const ecoText = (layout: SaleLayout, cents: number): string =>
  `${printableText(layout.labels.ecoPart)} ${layout.money(cents)}`;
const identifiersText = (layout: SaleLayout, identifiers: readonly string[]): string =>
  `${printableText(layout.labels.identifiers)} ${identifiers.join(" ")}`;

/** One sold line: name, letter and amount, then its details indented below. */
function lineItemRows(layout: SaleLayout, item: ItemColumns, line: ReceiptLine): void {
  const { builder, ctx, columns, money, indented } = layout;
  const { amountWidth, nameWidth } = item;
  const name = printableText(line.stored_value === true ? layout.giftCardCopy.lineLabel : lineDisplayName(line));
  const [first = "", ...rest] = wrapText(name, nameWidth);
  builder.text(`${padRight(first, nameWidth)} ${item.letterOf(line)}  ${padLeft(money(lineTotal(line)), amountWidth)}`);
  for (const piece of rest) builder.text(indented(piece));
  const condition = conditionLabel(ctx, line.condition);
  if (condition) builder.text(indented(printableText(condition)));
  for (const rule of priceRuleLines(ctx, line, { width: "short" })) {
    for (const piece of wrapText(printableText(rule), columns - 2)) builder.text(indented(piece));
  }
  if (line.quantity !== 1) builder.text(indented(`${line.quantity} x ${money(line.unit_ttc_cents)}`));
  if ((line.line_discount_cents ?? 0) > 0) {
    builder.pair("  " + printableText(lineDiscountLabel(ctx, line)), "-" + money(line.line_discount_cents ?? 0));
  }
  if ((line.eco_part_ttc_cents ?? 0) > 0) builder.text(indented(ecoText(layout, line.eco_part_ttc_cents ?? 0)));
  if (line.unit_identifiers && line.unit_identifiers.length > 0) {
    for (const piece of wrapText(identifiersText(layout, line.unit_identifiers), columns - 2)) {
      builder.text(indented(piece));
    }
  }
}

/** A pack: its name and total, then each component one step deeper, then the pack's discount. */
function packItemRows(layout: SaleLayout, item: ItemColumns, pack: ReceiptPack, lines: readonly ReceiptLine[]): void {
  const { builder, ctx, columns, money, indented } = layout;
  const { amountWidth, nameWidth } = item;
  const total = lines.reduce((sum, line) => sum + lineTotal(line), 0);
  const [first = "", ...rest] = wrapText(printableText(pack.name), nameWidth);
  builder.text(`${padRight(first, nameWidth)}    ${padLeft(money(total), amountWidth)}`);
  for (const piece of rest) builder.text(indented(piece));
  // A fraction of a cent is rounded by the money formatting.
  if (pack.quantity !== 1 && pack.quantity !== 0) {
    builder.text(indented(`${pack.quantity} x ${money(total / pack.quantity)}`));
  }
  const deeper = (text: string): string => "    " + padRight(text, columns - 4);
  for (const component of mergePackComponents(lines)) {
    const componentName = printableText(`${component.quantity} × ${lineDisplayName(component)}`);
    const [head = "", ...tail] = wrapText(componentName, nameWidth - 2);
    builder.text(`  ${padRight(head, nameWidth - 2)} ${item.letterOf(component)}`);
    for (const piece of tail) builder.text(deeper(piece));
    const condition = conditionLabel(ctx, component.condition);
    if (condition) builder.text(deeper(printableText(condition)));
    if ((component.eco_part_ttc_cents ?? 0) > 0) {
      builder.text(deeper(ecoText(layout, component.eco_part_ttc_cents ?? 0)));
    }
    if (component.unit_identifiers && component.unit_identifiers.length > 0) {
      for (const piece of wrapText(identifiersText(layout, component.unit_identifiers), columns - 4)) {
        builder.text(deeper(piece));
      }
    }
  }
  const packDiscount = lineDiscountTotal(lines);
  if (packDiscount > 0) {
    const label = lineDiscountLabel(ctx, {
      line_discount_input_percent: pack.line_discount_input_percent,
      line_discount_input_cents: pack.line_discount_input_cents,
      line_discount_cents: packDiscount,
    });
    builder.pair("  " + printableText(label), "-" + money(packDiscount));
  }
}

/**
 * The sold items. Amounts share one right-aligned width (at least nine, wide
 * enough for the total too); the name column takes what is left beside the
 * VAT letter.
 */
function itemRows(layout: SaleLayout, doc: SaleReceiptDocument, summary: VatBreakdown): void {
  const letters = vatLetters(summary.rows);
  const noLetters = summary.exempt_rows.length > 0;
  const letterOf = (line: ReceiptLine): string => {
    if (noLetters || line.vat_scheme === "margin" || line.stored_value === true) return " ";
    return letters.get(line.vat_rate) ?? " ";
  };
  const items = groupPacks(doc.lines, doc.packs ?? [], { lineKey: (l) => l.pack_key, packKey: (p) => p.key });
  const amountWidth = widestText(
    [...items.map((item) => layout.money(itemTotal(item))), layout.money(doc.total_ttc_cents)],
    9,
  );
  const columns: ItemColumns = { amountWidth, nameWidth: layout.columns - amountWidth - 4, letterOf };
  for (const item of items) {
    if (item.kind === "line") lineItemRows(layout, columns, item.line);
    else packItemRows(layout, columns, item.pack, item.lines);
  }
}

/** Article count, the total before discounts and every discount taken off it. */
function discountRows(layout: SaleLayout, doc: SaleReceiptDocument): void {
  const { builder, ctx, labels, money } = layout;
  builder.pair(printableText(labels.articleCount), String(doc.lines.reduce((sum, line) => sum + line.quantity, 0)));
  if (typeof doc.gross_ttc_cents === "number" && doc.gross_ttc_cents !== doc.total_ttc_cents) {
    builder.pair(printableText(labels.totalBeforeDiscount), money(doc.gross_ttc_cents));
  }
  const lineDiscounts = lineDiscountTotal(doc.lines);
  if (lineDiscounts > 0) builder.pair(printableText(labels.lineDiscounts), "-" + money(lineDiscounts));
  for (const adjustment of doc.adjustments ?? []) {
    builder.pair(printableText(adjustmentLabel(ctx, adjustment)), "-" + money(adjustment.amount_cents));
  }
}

/** Each payment with its detail, then the change given back. */
function paymentRows(layout: SaleLayout, doc: SaleReceiptDocument): void {
  const { builder, labels, money, indented } = layout;
  for (const payment of doc.payments) {
    builder.pair(payment.label, money(payment.tendered_cents));
    if (payment.detail) builder.text(indented(printableText(payment.detail)));
  }
  if (doc.change_cents > 0) builder.pair(printableText(labels.change), money(doc.change_cents));
}

/** A booking collected: paid and rest on one centred row, or two rows when it does not fit. */
function bookingCollectionRows(layout: SaleLayout, collection: { paid_cents: number; rest_cents: number }): void {
  const { builder, columns, labels, money } = layout;
  const paid = printableText(labels.bookingPaid);
  const rest = printableText(labels.bookingRest);
  const text = `${paid} ${money(collection.paid_cents)} · ${rest} ${money(collection.rest_cents)}`;
  if (codePointLength(text) <= columns) builder.centred(text);
  else {
    builder.pair(paid, money(collection.paid_cents));
    builder.pair(rest, money(collection.rest_cents));
  }
}

export function saleReceiptRows(doc: SaleReceiptDocument, paper: PaperGeometry): ReceiptRow[] {
  const { ctx } = doc;
  const columns = paper.columns;
  const builder = new ReceiptRowBuilder(ctx, columns);
  const layout: SaleLayout = {
    builder,
    ctx,
    columns,
    labels: RECEIPT_LABELS[ctx.locale],
    giftCardCopy: GIFT_CARD_COPY[ctx.locale],
    money: (cents) => printableText(formatReceiptMoney(ctx, cents)),
    indented: (text) => "  " + padRight(text, columns - 2),
  };

  builder.trainingBand();

  const giftCards = doc.lines.filter((l) => l.stored_value === true).reduce((sum, l) => sum + lineTotal(l), 0);
  const summary = vatSummaryWithStoredValue(
    doc.vat_breakdown,
    { ht_cents: doc.total_ht_cents, vat_cents: doc.total_vat_cents },
    giftCards,
  );
  const block = legalBlock(ctx, doc.legal, summary.has_margin, "receipt", summary.exempt_rows[0]?.treatment ?? "standard");
  const mentions = summary.has_stored_value ? [...block.mentions, layout.giftCardCopy.vatMention] : block.mentions;

  shopHeaderRows(builder, doc.has_logo, block.header, doc.legal, doc.phone);
  ticketIdentityRows(layout, doc);
  if (doc.copy_mention) copyMentionRows(layout, doc.copy_mention);
  itemRows(layout, doc, summary);

  builder.trainingBand();
  builder.thinRule();
  discountRows(layout, doc);

  builder.thickRule();
  totalRows(builder, printableText(layout.labels.total), layout.money(doc.total_ttc_cents));
  builder.thickRule();

  paymentRows(layout, doc);
  if (doc.booking_collection) bookingCollectionRows(layout, doc.booking_collection);

  vatTableRows(builder, summary, doc.total_ttc_cents);
  receiptBarcodeRow(builder, doc);
  footerRows(builder, mentions);
  return builder.rows;
}
