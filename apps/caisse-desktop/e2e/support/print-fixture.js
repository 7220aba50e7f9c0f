// What the printer settings send, composed from the core package alone: the
// shop's sample receipt at the chosen width, a blank row, the test page; the
// code-table probe; and the symbol the preview draws for a barcode value.
// Bundled once for Node by the printer tests.
import {
  barcodeBars,
  barcodeWidthWithQuietZones,
  buildReceiptBarcode,
  encodeBarcode,
  buildCodeTableProbe,
  buildReceiptBytes,
  geometryForColumns,
  shopSampleReceiptRows,
  testPageRows,
} from "@pelzo/caisse-core";
import frenchLegal from "../../src/i18n/locales/fr/legal.json";

const translate = (key, { lng }) => (lng === "fr" && key.startsWith("legal.") ? frenchLegal[key.slice(6)] ?? "" : "");

export function testPrintBytes({ company, legal, locale, showOperator, firstName, columns, codeTable, cut, now }) {
  const sample = shopSampleReceiptRows(
    company,
    legal,
    locale,
    legal?.receipt_footer ?? "",
    showOperator,
    firstName,
    false,
    geometryForColumns(columns),
    translate,
    { currency: "EUR", training: null },
    now,
  );
  const rows = [...(sample && sample.length > 0 ? [...sample, { kind: "blank" }] : []), ...testPageRows(columns)];
  return buildReceiptBytes(rows, { columns, codeTable, cut });
}

export function probeBytes({ cut }) {
  return buildCodeTableProbe({ cut });
}

/** The sample receipt's barcode as the preview must draw it: box width and bars, in modules. */
export function sampleBarcode() {
  const value = buildReceiptBarcode({ licenceNumber: "PZC-000001", receiptNumber: "RCT-000128" });
  const symbol = encodeBarcode(value);
  const width = barcodeWidthWithQuietZones(symbol);
  const offset = (width - symbol.modules.length) / 2;
  return { value, symbology: symbol.symbology, width, bars: barcodeBars(symbol.modules).map(([x, w]) => [x + offset, w]) };
}
