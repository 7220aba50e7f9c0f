// The pure domain of the till: money and VAT rules, legal profiles, barcodes,
// receipt layout and sections, the ESC/POS encoder and the display messages.

export { DOCUMENT_LOCALES, isDocumentLocale, type DocumentLocale, type LocalisedText } from "./locale";

export { codePointLength } from "./text/codepoints";
export { printableText } from "./text/printable";

export { currencyDecimals, roundToCurrency } from "./money/currency";
export { formatAmount, formatAmountPlain, formatPercent } from "./money/format";

export {
  EXEMPT_VAT_TREATMENTS,
  VatBreakdown,
  vatFromTtc,
  type ExemptVatTreatment,
  type VatAmounts,
  type VatBreakdownEntry,
  type VatBreakdownTotals,
  type VatExemptRow,
  type VatRateRow,
  type VatScheme,
  type VatTreatment,
} from "./vat/breakdown";

export {
  FRENCH_PROFILE,
  GENERIC_PROFILE,
  defaultCurrencyFor,
  isRegistrationNumberValid,
  legalProfileFor,
  legalProfileOrFrance,
  vatRegimeChoices,
  type LegalProfile,
  type ProfileRef,
  type TrainingRule,
  type VatRegime,
} from "./legal/profiles";
export type { RegistrationFields, RegistrationFormat } from "./legal/registration";
export { documentMentions, type DocumentKind, type DocumentMentionsRequest } from "./legal/mentions";

export { DOCUMENT_LABELS, type DocumentLabels } from "./labels/document-labels";

export {
  barcodeBars,
  barcodeWidthWithQuietZones,
  encodeBarcode,
  type BarcodeSymbol,
  type BarcodeSymbology,
  type ModuleRun,
} from "./barcode/encode";
export { buildReceiptBarcode, type ReceiptBarcodeSource } from "./barcode/receipt-barcode";

export { formatStoredValueCode } from "./sales/stored-value";
export { lineDisplayName, type NamedLine } from "./sales/line-name";
export { PAYMENT_METHODS, PAYMENT_SCHEMES, schemeDisplayName, type PaymentMethod, type PaymentScheme } from "./sales/payments";
export {
  TICKET_CONTEXT_POLICY,
  type ConversionLine,
  type TicketContext,
  type TicketContextKind,
  type TicketContextPolicy,
} from "./sales/ticket-context";

export { compareVersions } from "./version/compare";

export { RECEIPT_COLUMNS, emphasisStyle, type Emphasis, type EmphasisStyle, type ReceiptColumns, type ReceiptRow } from "./receipt/row";
export { PAPER_58MM, PAPER_80MM, geometryForColumns, paperGeometry, type PaperGeometry } from "./receipt/paper";
export {
  formatReceiptAmount,
  formatReceiptDate,
  formatReceiptMoney,
  formatReceiptPercent,
  formatReceiptTime,
  receiptContext,
  type ReceiptContext,
  type Instant,
  type ReceiptContextSource,
  type TrainingMarking,
} from "./receipt/context";
export { centreText, fitText, labelAmountLine, padLeft, padRight, repeatChar, widestText, wrapText } from "./receipt/text";
export { ReceiptRowBuilder, trainingBandLines } from "./receipt/builder";

export { encodePrinterText } from "./escpos/charset";
export { buildCodeTableProbe, buildReceiptBytes, type EncoderOptions } from "./escpos/encoder";

export { GIFT_CARD_COPY, RECEIPT_LABELS, TRAINING_LABELS, type GiftCardCopy, type ReceiptLabels, type TrainingLabels } from "./receipt/labels";
export { printedNumber, trainingMarking } from "./receipt/training";
export {
  legalBlock,
  legalFormSuffix,
  registrationLines,
  shopDisplayName,
  shopLegalLines,
  type LegalLines,
  type LegalLinesOptions,
  type ShopLegal,
} from "./receipt/shop-legal";
export { vatLetters, vatSummaryWithStoredValue, type VatBreakdownLine } from "./receipt/vat-summary";
export {
  adjustmentLabel,
  conditionLabel,
  groupPacks,
  lastValidDay,
  lineDiscountLabel,
  mergePackComponents,
  paymentLabel,
  priceRuleLines,
  type ItemCondition,
  type PackKeyReaders,
  type PriceRuleOptions,
  type PricedLine,
  type ReceiptItem,
  type TicketAdjustment,
} from "./receipt/line-texts";
export { footerRows, receiptBarcodeRow, shopHeaderRows, vatTableRows, type BarcodeDocument } from "./receipt/sections";

export {
  saleReceiptRows,
  type ReceiptLine,
  type ReceiptPack,
  type ReceiptPayment,
  type SaleReceiptDocument,
} from "./layouts/sale-receipt";
export { giftCardSlipRows, type GiftCardSlipCard, type GiftCardSlipDocument } from "./layouts/gift-card-slip";
export { testPageRows } from "./layouts/test-page";
export {
  giftCardSlipFor,
  receiptContextFor,
  sampleReceiptDocument,
  shopLegalFor,
  shopSampleReceiptRows,
  type CompanyIdentity,
  type DocumentSettings,
  type EstablishmentLegal,
  type ReceiptSession,
  type SampleReceiptPart,
  type Translator,
} from "./layouts/shop-receipts";

export * from "./display";
