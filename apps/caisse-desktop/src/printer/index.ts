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
