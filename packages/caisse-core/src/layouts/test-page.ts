import type { ReceiptRow } from "../receipt/row";
import { repeatChar } from "../receipt/text";

const text = (t: string, emphasis: "normal" | "bold" | "double" = "normal"): ReceiptRow => ({ kind: "text", text: t, emphasis });

/** The printer test page: a ruler to check the width, accents, styles and a barcode. */
export function testPageRows(columns: number): ReceiptRow[] {
  const rule = text(repeatChar("=", columns));
  return [
    rule,
    text("TEST", "double"),
    rule,
    text("1234567890".repeat(Math.ceil(Math.max(0, columns) / 10)).slice(0, Math.max(0, columns))),
    text(`${columns} cols`),
    text("àâäçéèêëîïôöùûüÿ ÀÉÈÇ"),
    text("€ £ × ° ½ « » œ ß ñ"),
    text("Normal"),
    text("Gras", "bold"),
    { kind: "barcode", value: "TEST-0123456789", caption: "TEST-0123456789" },
    rule,
  ];
}
