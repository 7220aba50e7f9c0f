import { describe, expect, it } from "vitest";
import { barcodeDrawing } from "./ReceiptPreview";

describe("preview barcode", () => {
  it.each([
    // EAN-13: 95 modules, quiet zones twice 11.
    ["4006381333931", 95 + 22, 11],
    // EAN-8: 67 modules, twice 7.
    ["96385074", 67 + 14, 7],
    // Pairs of digits draw code set C: start, 6 pairs, check, stop = 9 × 11 + 2.
    ["012345678912", 101 + 20, 10],
  ])("%s spans its modules plus its quiet zones with the bars centred", (value, width, firstBar) => {
    const drawing = barcodeDrawing(value)!;
    expect(drawing.width).toBe(width);
    expect(drawing.bars[0]![0]).toBe(firstBar);
    const [x, w] = drawing.bars[drawing.bars.length - 1]!;
    expect(width - (x + w)).toBe(firstBar);
  });

  it("draws nothing for a value no symbology takes", () => {
    expect(barcodeDrawing("")).toBeNull();
    expect(barcodeDrawing("prix ≥ 10 €")).toBeNull();
  });
});
