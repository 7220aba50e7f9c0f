import { emphasisStyle, type ReceiptRow } from "../receipt/row";
import { centreText } from "../receipt/text";
import { encodePrinterText } from "./charset";

export interface EncoderOptions {
  columns: number;
  /** The printer's character table number (ESC t n), sent unchanged. */
  codeTable: number;
  cut: boolean;
}

const ESC = 0x1b;
const GS = 0x1d;
const FS = 0x1c;
const LF = 0x0a;

const INITIALISE = [ESC, 0x40];
const CANCEL_KANJI = [FS, 0x2e];
const FONT_A = [ESC, 0x4d, 0x00];
const PARTIAL_CUT = [GS, 0x56, 0x42, 0x00];
const LOGO_LINES = 7;
const MAX_BARCODE_LENGTH = 40;
const BARCODE_HEIGHT_DOTS = 60;
const DOTS_PER_COLUMN = 12;

function selectTable(table: number): number[] {
  return [ESC, 0x74, table & 0xff];
}

class Stream {
  readonly bytes: number[] = [];
  private bold = false;
  private double = false;

  push(...bytes: number[]): void {
    this.pushAll(bytes);
  }

  pushAll(bytes: readonly number[]): void {
    for (const b of bytes) this.bytes.push(b);
  }

  style(bold: boolean, double: boolean): void {
    if (bold !== this.bold) {
      this.push(ESC, 0x45, bold ? 1 : 0);
      this.bold = bold;
    }
    if (double !== this.double) {
      this.push(GS, 0x21, double ? 0x11 : 0x00);
      this.double = double;
    }
  }

  line(text: string): void {
    this.pushAll(encodePrinterText(withoutTrailingSpace(text)));
    this.bytes.push(LF);
  }
}

// Only spaces and tabs are dropped at the end: a line break or another control
// character there is content the paper must show as "?", as anywhere else.
function withoutTrailingSpace(text: string): string {
  return text.replace(/[\t\p{Zs}]+$/u, "");
}

function printableBarcodeValue(value: string): boolean {
  return value.length >= 1 && value.length <= MAX_BARCODE_LENGTH && /^[\x20-\x7E]+$/.test(value);
}

// Code 128 spans 11 modules per data character, start and check character,
// plus 13 for the stop; two dots a module when that fits the printable width.
function moduleWidth(length: number, columns: number): number {
  return (11 * (length + 2) + 13) * 2 <= columns * DOTS_PER_COLUMN ? 2 : 1;
}

function barcodeBlock(value: string, columns: number): number[] {
  const data = Array.from(value, (c) => c.charCodeAt(0));
  return [
    ESC, 0x61, 0x01,
    GS, 0x68, BARCODE_HEIGHT_DOTS,
    GS, 0x77, moduleWidth(data.length, columns),
    GS, 0x48, 0x00,
    GS, 0x66, 0x00,
    // CODE128 with an explicit length; "{B" selects code set B.
    GS, 0x6b, 0x49, data.length + 2, 0x7b, 0x42, ...data,
    ESC, 0x61, 0x00,
  ];
}

/** The ESC/POS bytes of a receipt. Any list of rows gives bytes; nothing is refused. */
export function buildReceiptBytes(rows: readonly ReceiptRow[], options: EncoderOptions): number[] {
  const out = new Stream();
  out.push(...INITIALISE, ...CANCEL_KANJI, ...selectTable(options.codeTable), ...FONT_A);
  for (const row of rows) {
    switch (row.kind) {
      case "blank":
        out.push(LF);
        break;
      case "logo":
        // The logo is only drawn in the preview; on paper it keeps its room.
        for (let i = 0; i < LOGO_LINES; i += 1) out.push(LF);
        break;
      case "barcode": {
        out.style(false, false);
        const value = typeof row.value === "string" ? row.value : "";
        if (printableBarcodeValue(value)) out.pushAll(barcodeBlock(value, options.columns));
        out.line(centreText(typeof row.caption === "string" ? row.caption : "", options.columns));
        break;
      }
      default: {
        // Rows of kinds this encoder does not know are printed as text.
        const loose = row as { text?: unknown; emphasis?: unknown };
        const style = emphasisStyle(typeof loose.emphasis === "string" ? loose.emphasis : undefined);
        out.style(style.bold, style.scale === 2);
        out.line(typeof loose.text === "string" ? loose.text : "");
      }
    }
  }
  out.style(false, false);
  out.push(LF, LF, LF, LF);
  if (options.cut) out.push(...PARTIAL_CUT);
  return out.bytes;
}

const PROBE_TABLES = 48;
const PROBE_SAMPLE = "éàçêô€";

/** One line per character table 0 to 47, each showing the same accented sample in its own table. */
export function buildCodeTableProbe(options: { cut: boolean }): number[] {
  const out: number[] = [];
  const sample = encodePrinterText(PROBE_SAMPLE);
  for (let t = 0; t < PROBE_TABLES; t += 1) {
    out.push(...INITIALISE, ...CANCEL_KANJI, ...selectTable(t), ...FONT_A);
    out.push(...encodePrinterText(String(t).padStart(2, "0")), 0x20, ...sample, LF);
  }
  out.push(...INITIALISE, LF, LF, LF, LF);
  if (options.cut) out.push(...PARTIAL_CUT);
  return out;
}
