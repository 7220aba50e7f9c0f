import type { ReceiptRow } from "../src/index";

/**
 * One text per row, easy to compare against a fixture: the emphasis letter,
 * then the text between bars so trailing spaces show. No-break spaces are
 * shown as "_" (the fixtures use no underscore of their own).
 */
export function render(rows: readonly ReceiptRow[] | null): string[] {
  return (rows ?? []).map((r) => {
    switch (r.kind) {
      case "text":
        return `${r.emphasis[0]}|${r.text.replace(/\u00A0/g, "_")}|`;
      case "barcode":
        return `barcode ${r.value} ${r.caption}`;
      default:
        return r.kind;
    }
  });
}
