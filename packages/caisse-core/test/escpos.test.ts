import iconv from "iconv-lite";
import { describe, expect, it } from "vitest";
import { buildCodeTableProbe, buildReceiptBytes, encodePrinterText, type ReceiptRow } from "../src/index";

const hex = (bytes: readonly number[]): string => bytes.map((b) => b.toString(16).padStart(2, "0")).join(" ");
const bytes = (spaced: string): number[] => spaced.trim().split(/\s+/).map((h) => parseInt(h, 16));

const HEADER_19 = "1b 40 1c 2e 1b 74 13 1b 4d 00";
const text = (t: string, emphasis: "normal" | "bold" | "double" = "normal"): ReceiptRow => ({ kind: "text", text: t, emphasis });
const opts = { columns: 48, codeTable: 19, cut: true };

describe("buildReceiptBytes", () => {
  it("encodes the reference job byte for byte", () => {
    const rows: ReceiptRow[] = [text("TEST", "double"), { kind: "blank" }, text("Gras", "bold")];
    expect(hex(buildReceiptBytes(rows, opts))).toBe(
      `${HEADER_19} 1b 45 01 1d 21 11 54 45 53 54 0a 0a 1d 21 00 47 72 61 73 0a 1b 45 00 0a 0a 0a 0a 1d 56 42 00`,
    );
  });

  it.each([
    [true, `${HEADER_19} 0a 0a 0a 0a 1d 56 42 00`],
    [false, `${HEADER_19} 0a 0a 0a 0a`],
  ])("gives the frame alone for no rows (cut %s)", (cut, expected) => {
    expect(hex(buildReceiptBytes([], { ...opts, cut }))).toBe(expected);
  });

  it.each([0, 255])("sends code table %i unchanged", (codeTable) => {
    expect(buildReceiptBytes([], { ...opts, codeTable }).slice(4, 7)).toEqual([0x1b, 0x74, codeTable]);
  });

  it("drops trailing white space, so a row of spaces is a bare line feed", () => {
    const body = buildReceiptBytes([text("   \u00A0\t ")], { ...opts, cut: false }).slice(10, -4);
    expect(hex(body)).toBe("0a");
    const padded = buildReceiptBytes([text("  ab  ")], { ...opts, cut: false }).slice(10, -4);
    expect(hex(padded)).toBe("20 20 61 62 0a");
  });

  it.each([
    ["line feed", "ab\n", "61 62 3f"],
    ["carriage return", "ab\r", "61 62 3f"],
    ["vertical tab", "ab\v", "61 62 3f"],
    ["form feed", "ab\f", "61 62 3f"],
    ["line separator", "ab\u2028", "61 62 3f"],
    ["paragraph separator", "ab\u2029", "61 62 3f"],
    ["byte-order mark", "ab\uFEFF", "61 62 3f"],
    ["control before spaces", "ab\n \t\u00A0", "61 62 3f"],
  ])("prints a trailing %s as ? like anywhere else", (_name, input, expected) => {
    expect(hex(buildReceiptBytes([text(input)], { ...opts, cut: false }).slice(10, -5))).toBe(expected);
  });

  it("prints a missing or unknown emphasis bold at normal size", () => {
    const missing = { kind: "text", text: "A" } as unknown as ReceiptRow;
    const unknown = { kind: "text", text: "A", emphasis: "huge" } as unknown as ReceiptRow;
    for (const row of [missing, unknown]) {
      expect(hex(buildReceiptBytes([row], { ...opts, cut: false }).slice(10))).toBe("1b 45 01 41 0a 1b 45 00 0a 0a 0a 0a");
    }
  });

  it("keeps the style across blank and logo rows and sends no image for the logo", () => {
    const rows: ReceiptRow[] = [text("A", "bold"), { kind: "logo" }, { kind: "blank" }, text("B", "bold")];
    expect(hex(buildReceiptBytes(rows, { ...opts, cut: false }).slice(10))).toBe(
      "1b 45 01 41 0a " + "0a ".repeat(8) + "42 0a 1b 45 00 0a 0a 0a 0a",
    );
  });

  it("prints an unknown row kind as text", () => {
    const odd = { kind: "qr", text: "X", emphasis: "normal" } as unknown as ReceiptRow;
    expect(hex(buildReceiptBytes([odd], { ...opts, cut: false }).slice(10))).toBe("58 0a 0a 0a 0a 0a");
  });

  const barcodeBytes = (value: string, columns: number): number[] => {
    const n = value.length;
    const w = (11 * (n + 2) + 13) * 2 <= columns * 12 ? 2 : 1;
    return [
      ...bytes(`1b 61 01 1d 68 3c 1d 77 0${w} 1d 48 00 1d 66 00 1d 6b 49`),
      n + 2, 0x7b, 0x42, ...Array.from(value, (c) => c.charCodeAt(0)),
      ...bytes("1b 61 00"),
    ];
  };

  it("switches bold off around a barcode and centres its caption", () => {
    const rows: ReceiptRow[] = [text("A", "bold"), { kind: "barcode", value: "AB", caption: "AB" }, text("B", "bold")];
    const caption = [...Array(23).fill(0x20), 0x41, 0x42, 0x0a];
    expect(buildReceiptBytes(rows, { ...opts, cut: false }).slice(10)).toEqual([
      ...bytes("1b 45 01 41 0a 1b 45 00"),
      ...barcodeBytes("AB", 48),
      ...caption,
      ...bytes("1b 45 01 42 0a 1b 45 00 0a 0a 0a 0a"),
    ]);
  });

  it.each([
    ["TEST-0123456789", 32, 1],
    ["TEST-0123456789", 42, 2],
    ["TEST-0123456789", 48, 2],
    ["12345678901234", 32, 2],
    ["1234567890123456789", 42, 2],
    ["12345678901234567890", 42, 1],
    ["12345678901234567890123", 48, 2],
    ["123456789012345678901234", 48, 1],
  ])("gives %s at %i columns module width %i", (value, columns, width) => {
    const out = buildReceiptBytes([{ kind: "barcode", value, caption: "" }], { ...opts, columns, cut: false });
    const at = out.indexOf(0x77);
    expect(out[at - 1]).toBe(0x1d);
    expect(out[at + 1]).toBe(width);
  });

  it("prints a 40-character value with L = 42 and refuses 41 characters or a non-ASCII one, caption still printed", () => {
    const forty = "A".repeat(40);
    const out40 = buildReceiptBytes([{ kind: "barcode", value: forty, caption: "X" }], { ...opts, cut: false });
    expect(out40.slice(10, 10 + barcodeBytes(forty, 48).length)).toEqual(barcodeBytes(forty, 48));
    expect(out40[10 + 18]).toBe(42);

    for (const value of ["A".repeat(41), "café", ""]) {
      const out = buildReceiptBytes([{ kind: "barcode", value, caption: "X" }], { ...opts, cut: false });
      expect(out).not.toContain(0x6b);
      expect(out.slice(10)).toEqual([...Array(23).fill(0x20), 0x58, ...bytes("0a 0a 0a 0a 0a")]);
    }
  });
});

describe("encodePrinterText", () => {
  it.each([
    ["e\u0301", "65 3f"],
    ["\t", "3f"],
    ["\n", "3f"],
    ["\u007F", "3f"],
    ["😀", "3f"],
    ["→", "3f"],
    ["\u0301", "3f"],
    ["я", "3f"],
    ["œŒ", "6f 65 4f 45"],
    ["łŁđĐı", "6c 4c 64 44 69"],
    ["\u00A0\u202F\u2009", "20 20 20"],
    ["…’‘“”–—−", "2e 27 27 22 22 2d 2d 2d"],
    ["őąşŽŸ", "6f 61 73 5a 59"],
    ["éàçêô€ßØ×«°·", "82 85 87 88 93 d5 e1 9d 9e ae f8 fa"],
  ])("encodes %j as %s", (input, expected) => {
    expect(hex(encodePrinterText(input))).toBe(expected);
  });

  it("sends every character of the upper half of code page 858 as its byte", () => {
    // The reference decoder says which character each byte stands for.
    for (let byte = 0x80; byte <= 0xfe; byte += 1) {
      const ch = iconv.decode(Uint8Array.of(byte), "cp858");
      expect([ch, encodePrinterText(ch)]).toEqual([ch, [byte]]);
    }
    // 0xFF is the no-break space, which the substitution table sends as a space first.
    expect(iconv.decode(Uint8Array.of(0xff), "cp858")).toBe("\u00A0");
    expect(encodePrinterText("\u00A0")).toEqual([0x20]);
  });

  it("never sends 0xFF and maps printable ASCII to itself", () => {
    let ascii = "";
    for (let c = 0x20; c <= 0x7e; c += 1) ascii += String.fromCharCode(c);
    expect(encodePrinterText(ascii)).toEqual(Array.from(ascii, (c) => c.charCodeAt(0)));
    const latin = Array.from({ length: 0x250 - 0xa0 }, (_, i) => String.fromCodePoint(0xa0 + i)).join("");
    expect(encodePrinterText(latin)).not.toContain(0xff);
  });
});

describe("buildCodeTableProbe", () => {
  it("shows the sample once per table 0 to 47, then feeds and cuts", () => {
    const out = buildCodeTableProbe({ cut: true });
    const line = (t: number): number[] => [
      ...bytes(`1b 40 1c 2e 1b 74 ${t.toString(16)} 1b 4d 00`),
      ...Array.from(String(t).padStart(2, "0"), (c) => c.charCodeAt(0)),
      ...bytes("20 82 85 87 88 93 d5 0a"),
    ];
    const expected = Array.from({ length: 48 }, (_, t) => line(t)).flat();
    expect(out).toEqual([...expected, ...bytes("1b 40 0a 0a 0a 0a 1d 56 42 00")]);
    expect(buildCodeTableProbe({ cut: false })).toEqual([...expected, ...bytes("1b 40 0a 0a 0a 0a")]);
  });
});
