import { describe, expect, it } from "vitest";
import { decodeSignature, encodeSignature, encodeStroke, type SignaturePoint } from "./signature-codec";

const line = (n: number, y = 10): SignaturePoint[] => Array.from({ length: n }, (_, i) => ({ x: i % 1024, y }));

describe("signature wire form", () => {
  it.each([
    [[{ x: 0, y: 0 }], "AA"],
    [[{ x: 1, y: 2 }, { x: 0, y: 5 }], "BCBG"],
    [[{ x: 1023, y: 0 }], "_fA"],
    [[{ x: 1023, y: 1023 }, { x: 0, y: 0 }], "_f_f9_B9_B"],
  ])("encodes %j as %s and reads it back", (points, text) => {
    expect(encodeStroke(points)).toBe(text);
    const back = decodeSignature({ aspect: 3, strokes: [text] });
    expect(back).toEqual({ ok: true, drawing: { aspect: 3, strokes: [points] } });
  });

  it("round-trips a full pad at the caps", () => {
    const strokes = Array.from({ length: 200 }, (_, s) => line(7 + (s === 0 ? 100 : 0), s * 5));
    const drawing = { aspect: 8, strokes };
    expect(strokes.flat()).toHaveLength(1500);
    expect(decodeSignature(encodeSignature(drawing))).toEqual({ ok: true, drawing });
  });

  it.each([
    ["201 strokes", { aspect: 2, strokes: Array(201).fill("AA") }, "too-many-strokes"],
    ["1501 points", { aspect: 2, strokes: [encodeStroke(line(1000)), encodeStroke(line(501))] }, "too-many-points"],
    ["no stroke", { aspect: 2, strokes: [] }, "no-strokes"],
    ["a '+'", { aspect: 2, strokes: ["A+"] }, "bad-character"],
    ["a character beyond the basic plane", { aspect: 2, strokes: ["A\u{1F600}"] }, "bad-character"],
    ["a 4-character number", { aspect: 2, strokes: ["gggAA"] }, "number-too-long"],
    ["a number cut off", { aspect: 2, strokes: ["Ag"] }, "number-cut"],
    ["an empty stroke", { aspect: 2, strokes: ["AA", ""] }, "empty-stroke"],
    ["an odd count", { aspect: 2, strokes: ["AAA"] }, "odd-count"],
    ["x of 1024", { aspect: 2, strokes: ["ggBA"] }, "out-of-grid"],
    ["a delta below 0", { aspect: 2, strokes: ["AABA"] }, "out-of-grid"],
    ["aspect 0.2", { aspect: 0.2, strokes: ["AA"] }, "bad-aspect"],
    ["aspect 9", { aspect: 9, strokes: ["AA"] }, "bad-aspect"],
    ["aspect NaN", { aspect: Number.NaN, strokes: ["AA"] }, "bad-aspect"],
    ["aspect as text", { aspect: "2", strokes: ["AA"] }, "bad-aspect"],
    ["a stroke that is not text", { aspect: 2, strokes: [12] }, "bad-shape"],
    ["no object", null, "bad-shape"],
  ])("refuses the whole drawing with %s", (_name, wire, error) => {
    expect(decodeSignature(wire)).toEqual({ ok: false, error });
  });

  it("accepts the aspect bounds themselves", () => {
    for (const aspect of [0.25, 8]) expect(decodeSignature({ aspect, strokes: ["AA"] }).ok).toBe(true);
  });

  it("refuses to encode what the pad never makes", () => {
    expect(() => encodeSignature({ aspect: 3, strokes: [[{ x: 1024, y: 0 }]] })).toThrow(RangeError);
    expect(() => encodeSignature({ aspect: 3, strokes: Array(201).fill([{ x: 0, y: 0 }]) })).toThrow(RangeError);
  });
});
