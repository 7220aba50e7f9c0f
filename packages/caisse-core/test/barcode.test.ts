import bwipjs from "bwip-js";
import { describe, expect, it } from "vitest";
import {
  barcodeBars,
  barcodeWidthWithQuietZones,
  buildReceiptBarcode,
  encodeBarcode,
  formatStoredValueCode,
} from "../src/index";

// Modules drawn by an independent encoder, from its alternating bar/space widths.
function referenceModules(bcid: string, text: string, options: Record<string, unknown> = {}): string {
  const [symbol] = bwipjs.raw({ bcid, text, ...options }) as Array<{ sbs: number[] }>;
  return (symbol as { sbs: number[] }).sbs.map((w, i) => (i % 2 === 0 ? "1" : "0").repeat(w)).join("");
}

describe("encodeBarcode", () => {
  it.each(["4006381333931", "5901234123457", "0012345678905", "9780201379624"])("draws EAN-13 %s", (value) => {
    const symbol = encodeBarcode(value);
    expect(symbol?.symbology).toBe("ean13");
    expect(symbol?.modules).toBe(referenceModules("ean13", value));
    expect(symbol?.humanReadable).toBe(value);
    expect(symbol?.descenders).toEqual([[0, 3], [45, 5], [92, 3]]);
  });

  it.each(["96385074", "55123457", "40170725"])("draws EAN-8 %s", (value) => {
    const symbol = encodeBarcode(value);
    expect(symbol?.symbology).toBe("ean8");
    expect(symbol?.modules).toBe(referenceModules("ean8", value));
  });

  it.each(["00", "123456", "12345678", "10000000010000001280", "99887766554433221100"])(
    "draws even runs of digits in Code 128 set C: %s",
    (value) => {
      const symbol = encodeBarcode(value);
      expect(symbol?.symbology).toBe("code128");
      expect(symbol?.modules).toBe(referenceModules("code128", value));
    },
  );

  it.each(["TEST-0123456789", "RCT-000128", "GC-ABCDEFGHJKLM", "1234567", "4006381333932", " ~{}|`", "a b"])(
    "draws printable ASCII in Code 128 set B: %j",
    (value) => {
      const symbol = encodeBarcode(value);
      expect(symbol?.symbology).toBe("code128");
      expect(symbol?.modules).toBe(referenceModules("code128", value, { newencoder: true, suppressc: true }));
      expect(symbol?.humanReadable).toBe(value);
      expect(symbol?.descenders).toEqual([]);
    },
  );

  it("agrees with the reference on every symbol of both code sets", () => {
    let ascii = "";
    for (let c = 0x20; c <= 0x7e; c += 1) ascii += String.fromCharCode(c);
    const pairs = Array.from({ length: 100 }, (_, i) => String(i).padStart(2, "0")).join("");
    expect(encodeBarcode(ascii)?.modules).toBe(referenceModules("code128", ascii, { newencoder: true, suppressc: true }));
    expect(encodeBarcode(pairs)?.modules).toBe(referenceModules("code128", pairs));
  });

  it.each(["", "café", "A\tB", "😀"])("refuses %j", (value) => {
    expect(encodeBarcode(value)).toBeNull();
  });

  it("adds the larger quiet zone on both sides", () => {
    const ean13 = encodeBarcode("4006381333931")!;
    const ean8 = encodeBarcode("96385074")!;
    const c128 = encodeBarcode("AB")!;
    expect(barcodeWidthWithQuietZones(ean13)).toBe(95 + 22);
    expect(barcodeWidthWithQuietZones(ean8)).toBe(67 + 14);
    expect(barcodeWidthWithQuietZones(c128)).toBe(c128.modules.length + 20);
    expect(c128.modules.length).toBe(11 * 4 + 13);
  });
});

describe("barcodeBars", () => {
  it.each([
    ["", []],
    ["000", []],
    ["1", [[0, 1]]],
    ["0110111001", [[1, 2], [4, 3], [9, 1]]],
  ])("finds the dark runs of %j", (modules, bars) => {
    expect(barcodeBars(modules)).toEqual(bars);
  });
});

describe("buildReceiptBarcode", () => {
  it.each([
    ["PZC-000001", "RCT-000128", "10000000010000000128"],
    ["PZF-123456789", "RCT-1", "21234567890000000001"],
    ["PZC-1234567", "RCT-9999999999", "10012345679999999999"],
  ])("encodes %s and %s", (licenceNumber, receiptNumber, digits) => {
    expect(buildReceiptBarcode({ licenceNumber, receiptNumber })).toBe(digits);
  });

  it.each([
    ["PZX-000001", "RCT-000128"],
    ["PZC-12345", "RCT-000128"],
    ["PZC-1234567890", "RCT-000128"],
    ["pzc-000001", "RCT-000128"],
    ["PZC-000001", "ENT-RCT-000128"],
    ["PZC-000001", "RCT-"],
    ["PZC-000001", "RCT-12345678901"],
    [null, "RCT-000128"],
    ["PZC-000001", undefined],
  ])("refuses %s with %s", (licenceNumber, receiptNumber) => {
    expect(buildReceiptBarcode({ licenceNumber, receiptNumber })).toBeNull();
  });
});

describe("formatStoredValueCode", () => {
  it.each([
    ["GC-ABCD2345WXYZ", "GC-ABCD-2345-WXYZ"],
    ["GC-ABCD-2345-WXYZ", "GC-ABCD-2345-WXYZ"],
    ["GC-ABCD2345WXY", "GC-ABCD2345WXY"],
    ["gc-abcd2345wxyz", "gc-abcd2345wxyz"],
    ["AVOIR-42", "AVOIR-42"],
  ])("shows %s as %s", (code, shown) => {
    expect(formatStoredValueCode(code)).toBe(shown);
  });
});
