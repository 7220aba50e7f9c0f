import { lineDisplayName } from "../sales/line-name";
import { printableText } from "../text/printable";
import { ReceiptRowBuilder } from "../receipt/builder";
import { formatReceiptMoney, type ReceiptContext } from "../receipt/context";
import { GIFT_CARD_COPY, RECEIPT_LABELS } from "../receipt/labels";
import {
  adjustmentLabel,
  conditionLabel,
  groupPacks,
  lineDiscountLabel,
  mergePackComponents,
  priceRuleLines,
  type PricedLine,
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

export function saleReceiptRows(doc: SaleReceiptDocument, paper: PaperGeometry): ReceiptRow[] {
  const { ctx } = doc;
  const n = paper.columns;
  const b = new ReceiptRowBuilder(ctx, n);
  const L = RECEIPT_LABELS[ctx.locale];
  const G = GIFT_CARD_COPY[ctx.locale];
  const t = printableText;
  const money = (cents: number): string => printableText(formatReceiptMoney(ctx, cents));
  const indented = (text: string): string => "  " + padRight(text, n - 2);

  b.trainingBand();

  const giftCards = doc.lines.filter((l) => l.stored_value === true).reduce((s, l) => s + lineTotal(l), 0);
  const summary = vatSummaryWithStoredValue(
    doc.vat_breakdown,
    { ht_cents: doc.total_ht_cents, vat_cents: doc.total_vat_cents },
    giftCards,
  );
  const block = legalBlock(ctx, doc.legal, summary.has_margin, "receipt", summary.exempt_rows[0]?.treatment ?? "standard");
  const mentions = summary.has_stored_value ? [...block.mentions, G.vatMention] : block.mentions;

  shopHeaderRows(b, doc.has_logo, block.header, doc.legal, doc.phone);

  b.thinRule();
  b.pair(t(L.date), doc.occurred_at_label);
  b.pair(t(L.receiptNumber), printedNumber(ctx, doc.receipt_number));
  const seller = doc.legal?.operator_first_name?.trim();
  if (seller) b.pair(t(L.seller), seller);
  if (doc.exchange_refund_receipt_number) {
    b.pair(t(L.exchangeReturn), printedNumber(ctx, doc.exchange_refund_receipt_number));
  }
  b.thinRule();

  if (doc.copy_mention) {
    b.text(centreText(doc.copy_mention.head, n), "bold");
    for (const line of wrapText(doc.copy_mention.tail, n)) b.centred(line);
    b.thinRule();
  }

  const letters = vatLetters(summary.rows);
  const noLetters = summary.exempt_rows.length > 0;
  const letterOf = (line: ReceiptLine): string => {
    if (noLetters || line.vat_scheme === "margin" || line.stored_value === true) return " ";
    return letters.get(line.vat_rate) ?? " ";
  };
  const items = groupPacks(doc.lines, doc.packs ?? [], { lineKey: (l) => l.pack_key, packKey: (p) => p.key });
  const itemTotal = (item: (typeof items)[number]): number =>
    item.kind === "line" ? lineTotal(item.line) : item.lines.reduce((s, l) => s + lineTotal(l), 0);
  const A = widestText([...items.map((i) => money(itemTotal(i))), money(doc.total_ttc_cents)], 9);
  const W = n - A - 4;

  const ecoText = (cents: number): string => `${t(L.ecoPart)} ${money(cents)}`;
  const identifiersText = (ids: readonly string[]): string => `${t(L.identifiers)} ${ids.join(" ")}`;

  for (const item of items) {
    if (item.kind === "line") {
      const line = item.line;
      const name = t(line.stored_value === true ? G.lineLabel : lineDisplayName(line));
      const [first = "", ...rest] = wrapText(name, W);
      b.text(`${padRight(first, W)} ${letterOf(line)}  ${padLeft(money(lineTotal(line)), A)}`);
      for (const piece of rest) b.text(indented(piece));
      const condition = conditionLabel(ctx, line.condition);
      if (condition) b.text(indented(t(condition)));
      for (const rule of priceRuleLines(ctx, line, { width: "short" })) {
        for (const piece of wrapText(t(rule), n - 2)) b.text(indented(piece));
      }
      if (line.quantity !== 1) b.text(indented(`${line.quantity} x ${money(line.unit_ttc_cents)}`));
      if ((line.line_discount_cents ?? 0) > 0) {
        b.pair("  " + t(lineDiscountLabel(ctx, line)), "-" + money(line.line_discount_cents ?? 0));
      }
      if ((line.eco_part_ttc_cents ?? 0) > 0) b.text(indented(ecoText(line.eco_part_ttc_cents ?? 0)));
      if (line.unit_identifiers && line.unit_identifiers.length > 0) {
        for (const piece of wrapText(identifiersText(line.unit_identifiers), n - 2)) b.text(indented(piece));
      }
      continue;
    }

    const { pack, lines } = item;
    const total = itemTotal(item);
    const [first = "", ...rest] = wrapText(t(pack.name), W);
    b.text(`${padRight(first, W)}    ${padLeft(money(total), A)}`);
    for (const piece of rest) b.text(indented(piece));
    // A fraction of a cent is rounded by the money formatting.
    if (pack.quantity !== 1 && pack.quantity !== 0) b.text(indented(`${pack.quantity} x ${money(total / pack.quantity)}`));
    for (const component of mergePackComponents(lines)) {
      const [head = "", ...tail] = wrapText(t(`${component.quantity} × ${lineDisplayName(component)}`), W - 2);
      b.text(`  ${padRight(head, W - 2)} ${letterOf(component)}`);
      const deeper = (text: string): string => "    " + padRight(text, n - 4);
      for (const piece of tail) b.text(deeper(piece));
      const condition = conditionLabel(ctx, component.condition);
      if (condition) b.text(deeper(t(condition)));
      if ((component.eco_part_ttc_cents ?? 0) > 0) b.text(deeper(ecoText(component.eco_part_ttc_cents ?? 0)));
      if (component.unit_identifiers && component.unit_identifiers.length > 0) {
        for (const piece of wrapText(identifiersText(component.unit_identifiers), n - 4)) b.text(deeper(piece));
      }
    }
    const packDiscount = lineDiscountTotal(lines);
    if (packDiscount > 0) {
      const label = lineDiscountLabel(ctx, {
        line_discount_input_percent: pack.line_discount_input_percent,
        line_discount_input_cents: pack.line_discount_input_cents,
        line_discount_cents: packDiscount,
      });
      b.pair("  " + t(label), "-" + money(packDiscount));
    }
  }

  b.trainingBand();
  b.thinRule();

  b.pair(t(L.articleCount), String(doc.lines.reduce((s, l) => s + l.quantity, 0)));

  if (typeof doc.gross_ttc_cents === "number" && doc.gross_ttc_cents !== doc.total_ttc_cents) {
    b.pair(t(L.totalBeforeDiscount), money(doc.gross_ttc_cents));
  }
  const lineDiscounts = lineDiscountTotal(doc.lines);
  if (lineDiscounts > 0) b.pair(t(L.lineDiscounts), "-" + money(lineDiscounts));
  for (const adjustment of doc.adjustments ?? []) {
    b.pair(t(adjustmentLabel(ctx, adjustment)), "-" + money(adjustment.amount_cents));
  }

  b.thickRule();
  totalRows(b, t(L.total), money(doc.total_ttc_cents));
  b.thickRule();

  for (const payment of doc.payments) {
    b.pair(payment.label, money(payment.tendered_cents));
    if (payment.detail) b.text(indented(t(payment.detail)));
  }
  if (doc.change_cents > 0) b.pair(t(L.change), money(doc.change_cents));

  if (doc.booking_collection) {
    const { paid_cents, rest_cents } = doc.booking_collection;
    const text = `${t(L.bookingPaid)} ${money(paid_cents)} · ${t(L.bookingRest)} ${money(rest_cents)}`;
    if (codePointLength(text) <= n) b.centred(text);
    else {
      b.pair(t(L.bookingPaid), money(paid_cents));
      b.pair(t(L.bookingRest), money(rest_cents));
    }
  }

  vatTableRows(b, summary, doc.total_ttc_cents);
  receiptBarcodeRow(b, doc);
  footerRows(b, mentions);
  return b.rows;
}
