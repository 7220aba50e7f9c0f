export {
  PRINTER_ERROR_CODES,
  PrinterError,
  normalisePrinterCode,
  printerFailureKind,
  type PrinterErrorCode,
  type PrinterFailureKind,
} from "./errors";
export {
  DEFAULT_PRINTER_PORT,
  DEFAULT_PRINTER_SETTINGS,
  PRINTER_SETTINGS_KEY,
  currentPrinterSettings,
  loadPrinterSettings,
  sanitisePrinterSettings,
  savePrinterSettings,
  subscribePrinterSettings,
  usePrinterSettings,
  type PrinterLink,
  type PrinterSettings,
} from "./settings";
export { isPrinterConfigured, listPrinterQueues, printBytes, printCodeTableProbe, printRows, type PrintTarget } from "./service";
export { currentReceiptSession } from "./receiptSession";
export { useShopIdentity, type ShopIdentity } from "./useShopIdentity";
export {
  useGiftCardSlipPrint,
  type GiftCardPrintFailure,
  type GiftCardPrintFailureKind,
  type GiftCardSlipPrint,
  type PrintableGiftCard,
} from "./useGiftCardSlipPrint";
export {
  testPrintRows,
  usePrinterSettingsCard,
  type PrintState,
  type PrinterSettingsCard,
} from "./usePrinterSettingsCard";
export { PrinterSettingsSection, PRINTER_SECTION_ID, queueOptions } from "./PrinterSettingsSection";
export { NetworkPrinterFields } from "./NetworkPrinterFields";
export { PrinterTestStatus } from "./PrinterTestStatus";
export { ReceiptPreview, barcodeDrawing, type BarcodeDrawing } from "./ReceiptPreview";
