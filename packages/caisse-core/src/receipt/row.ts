export type Emphasis = "normal" | "bold" | "double";

/** One laid-out receipt line, shared by the backend's layouts, ours, the encoder and the preview. */
export type ReceiptRow =
  | { kind: "text"; text: string; emphasis: Emphasis }
  | { kind: "blank" }
  | { kind: "logo" }
  | { kind: "barcode"; value: string; caption: string };

export interface EmphasisStyle {
  scale: 1 | 2;
  bold: boolean;
}

/** Double rows print bold too; anything but `normal`, a missing value included, prints bold. */
export function emphasisStyle(emphasis: Emphasis | string | null | undefined): EmphasisStyle {
  return { scale: emphasis === "double" ? 2 : 1, bold: emphasis !== "normal" };
}

/** The column counts receipts are laid out for. */
export const RECEIPT_COLUMNS = [32, 42, 48] as const;
export type ReceiptColumns = (typeof RECEIPT_COLUMNS)[number];
