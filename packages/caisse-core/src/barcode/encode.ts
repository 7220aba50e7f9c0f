export type BarcodeSymbology = "ean13" | "ean8" | "code128";

/** A run of modules: its first module and its length. */
export type ModuleRun = [start: number, length: number];

export interface BarcodeSymbol {
  symbology: BarcodeSymbology;
  /** One character per module, "1" dark and "0" light, without quiet zones. */
  modules: string;
  humanReadable: string;
  /** The guard patterns that extend below the digits (EAN only). */
  descenders: ModuleRun[];
}

// Code 128 symbol patterns as bar/space widths, values 0 to 106 (106 is the stop).
const CODE128_PATTERNS = [
  "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
  "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
  "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
  "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
  "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
  "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
  "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
  "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
  "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
  "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
  "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
];
const START_B = 104;
const START_C = 105;
const STOP = 106;

function widthsToModules(widths: string): string {
  let out = "";
  for (let i = 0; i < widths.length; i += 1) out += (i % 2 === 0 ? "1" : "0").repeat(Number(widths[i]));
  return out;
}

function code128(values: number[], text: string): BarcodeSymbol {
  let checksum = values[0] as number;
  for (let i = 1; i < values.length; i += 1) checksum += i * (values[i] as number);
  const all = [...values, checksum % 103, STOP];
  return {
    symbology: "code128",
    modules: all.map((v) => widthsToModules(CODE128_PATTERNS[v] as string)).join(""),
    humanReadable: text,
    descenders: [],
  };
}

// EAN digit patterns: set A (odd parity, left), set B is C reversed, set C is A inverted (right).
const EAN_A = ["0001101", "0011001", "0010011", "0111101", "0100011", "0110001", "0101111", "0111011", "0110111", "0001011"];
const EAN_C = EAN_A.map((p) => p.replace(/./g, (b) => (b === "1" ? "0" : "1")));
const EAN_B = EAN_C.map((p) => p.split("").reverse().join(""));
// Which left-hand digits of an EAN-13 use set B, by the leading (implicit) digit.
const EAN13_PARITY = ["AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB", "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"];

function eanCheckDigitValid(digits: string): boolean {
  let sum = 0;
  const body = digits.slice(0, -1);
  for (let i = 0; i < body.length; i += 1) {
    // Weights 3 and 1 alternate from the digit next to the check digit.
    const weight = (body.length - i) % 2 === 1 ? 3 : 1;
    sum += weight * Number(body[i]);
  }
  return (10 - (sum % 10)) % 10 === Number(digits[digits.length - 1]);
}

function ean13(digits: string): BarcodeSymbol {
  const parity = EAN13_PARITY[Number(digits[0])] as string;
  let left = "";
  for (let i = 0; i < 6; i += 1) {
    const d = Number(digits[i + 1]);
    left += (parity[i] === "A" ? EAN_A[d] : EAN_B[d]) as string;
  }
  let right = "";
  for (let i = 7; i < 13; i += 1) right += EAN_C[Number(digits[i])] as string;
  return {
    symbology: "ean13",
    modules: `101${left}01010${right}101`,
    humanReadable: digits,
    descenders: [[0, 3], [45, 5], [92, 3]],
  };
}

function ean8(digits: string): BarcodeSymbol {
  let left = "";
  for (let i = 0; i < 4; i += 1) left += EAN_A[Number(digits[i])] as string;
  let right = "";
  for (let i = 4; i < 8; i += 1) right += EAN_C[Number(digits[i])] as string;
  return {
    symbology: "ean8",
    modules: `101${left}01010${right}101`,
    humanReadable: digits,
    descenders: [[0, 3], [31, 5], [64, 3]],
  };
}

/**
 * The barcode drawn for a text: EAN-13 or EAN-8 for digits with a valid check
 * digit, Code 128 set C for other even runs of digits, set B for printable
 * ASCII, and null for anything a scanner could not read back.
 */
export function encodeBarcode(text: string): BarcodeSymbol | null {
  if (typeof text !== "string" || text === "") return null;
  if (/^\d+$/.test(text)) {
    if (text.length === 13 && eanCheckDigitValid(text)) return ean13(text);
    if (text.length === 8 && eanCheckDigitValid(text)) return ean8(text);
    if (text.length % 2 === 0) {
      const values = [START_C];
      for (let i = 0; i < text.length; i += 2) values.push(Number(text.slice(i, i + 2)));
      return code128(values, text);
    }
  }
  if (!/^[\x20-\x7E]+$/.test(text)) return null;
  const values = [START_B];
  for (let i = 0; i < text.length; i += 1) values.push(text.charCodeAt(i) - 32);
  return code128(values, text);
}

const QUIET_ZONES: Record<BarcodeSymbology, [left: number, right: number]> = {
  ean13: [11, 7],
  ean8: [7, 7],
  code128: [10, 10],
};

/** The symbol's width in modules with room for its quiet zones, the larger one on both sides so the bars stay centred. */
export function barcodeWidthWithQuietZones(symbol: Pick<BarcodeSymbol, "symbology" | "modules">): number {
  const [left, right] = QUIET_ZONES[symbol.symbology];
  return symbol.modules.length + 2 * Math.max(left, right);
}

/** The runs of dark modules. */
export function barcodeBars(modules: string): ModuleRun[] {
  const bars: ModuleRun[] = [];
  let start = -1;
  for (let i = 0; i <= modules.length; i += 1) {
    const dark = i < modules.length && modules[i] === "1";
    if (dark && start < 0) start = i;
    else if (!dark && start >= 0) {
      bars.push([start, i - start]);
      start = -1;
    }
  }
  return bars;
}
