import { encodeBarcode } from "../barcode/encode";
import { formatStoredValueCode } from "../sales/stored-value";
import { codePointLength } from "../text/codepoints";
import { printableText } from "../text/printable";
import { ReceiptRowBuilder } from "../receipt/builder";
import { formatReceiptDate, formatReceiptMoney, formatReceiptTime, type Instant, type ReceiptContext } from "../receipt/context";
import { GIFT_CARD_COPY, RECEIPT_LABELS } from "../receipt/labels";
import { lastValidDay } from "../receipt/line-texts";
import type { PaperGeometry } from "../receipt/paper";
import type { ReceiptRow } from "../receipt/row";
import { shopHeaderRows } from "../receipt/sections";
import { legalBlock, type ShopLegal } from "../receipt/shop-legal";
import { centreText, wrapText } from "../receipt/text";
import { printedNumber } from "../receipt/training";

export interface GiftCardSlipCard {
  code: string;
  amount_cents: number;
  /** The card is valid until just before this instant. */
  expires_at: Instant | null;
}

export interface GiftCardSlipDocument {
  ctx: ReceiptContext;
  legal: ShopLegal | null;
  has_logo: boolean;
  phone: string | null;
  card: GiftCardSlipCard;
  receipt_number: string;
  occurred_at: Instant;
}

/** The slip handed over with a gift card: title, amount and code large, its barcode, validity and sale. */
export function giftCardSlipRows(doc: GiftCardSlipDocument, paper: PaperGeometry): ReceiptRow[] {
  const { ctx } = doc;
  const n = paper.columns;
  const half = Math.floor(n / 2);
  const b = new ReceiptRowBuilder(ctx, n);
  const G = GIFT_CARD_COPY[ctx.locale];
  const L = RECEIPT_LABELS[ctx.locale];
  // Large when it fits at double width, else bold across the whole line.
  const big = (text: string): void => {
    if (codePointLength(text) <= half) b.text(centreText(text, half), "double");
    else b.text(centreText(text, n), "bold");
  };

  b.trainingBand();
  const { header } = legalBlock(ctx, doc.legal);
  shopHeaderRows(b, doc.has_logo, header, doc.legal, doc.phone);

  b.thinRule();
  big(printableText(G.slipTitle));
  b.blank();
  big(printableText(formatReceiptMoney(ctx, doc.card.amount_cents)));
  b.blank();

  const shown = formatStoredValueCode(doc.card.code);
  big(shown);
  if (encodeBarcode(doc.card.code) !== null) b.rows.push({ kind: "barcode", value: doc.card.code, caption: shown });

  b.blank();
  if (doc.card.expires_at !== null && doc.card.expires_at !== undefined) {
    b.centred(printableText(G.validUntil(formatReceiptDate(ctx, lastValidDay(doc.card.expires_at)))));
  }

  const companyName = doc.legal?.company_legal_name?.trim();
  const name = companyName ? companyName : header;
  if (name) {
    for (const line of wrapText(printableText(G.allShops(name)), n)) b.centred(line);
  }

  b.thinRule();
  b.pair(printableText(L.date), `${formatReceiptDate(ctx, doc.occurred_at)} ${formatReceiptTime(ctx, doc.occurred_at)}`);
  b.pair(printableText(L.receiptNumber), printedNumber(ctx, doc.receipt_number));
  b.trainingBand();
  return b.rows;
}
