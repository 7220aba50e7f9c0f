export interface ReceiptBarcodeSource {
  licenceNumber: string | null | undefined;
  receiptNumber: string | null | undefined;
}

const LICENCE = /^PZ([CF])-(\d{6,9})$/;
const RECEIPT = /^RCT-(\d{1,10})$/;

/**
 * The digits printed as a receipt's barcode, from which the back office finds
 * the shop and the receipt again: one digit for the account family (1 for
 * PZC, 2 for PZF), the account number on nine digits and the receipt number
 * on ten. Twenty digits, so a Code 128 set C preview stays short.
 */
export function buildReceiptBarcode(source: ReceiptBarcodeSource): string | null {
  const licence = LICENCE.exec((source.licenceNumber ?? "").trim());
  const receipt = RECEIPT.exec((source.receiptNumber ?? "").trim());
  if (!licence || !receipt) return null;
  const family = licence[1] === "C" ? "1" : "2";
  return family + (licence[2] as string).padStart(9, "0") + (receipt[1] as string).padStart(10, "0");
}
