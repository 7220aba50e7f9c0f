import { describe, expect, it } from "vitest";
import { hasInk, type SignatureDrawing } from "@pelzo/caisse-core";
import { beginStroke, EMPTY_DRAWING, extendStroke, gridCoordinate } from "./capture";
import { canTypeName, layoutTypedName, normaliseTypedName } from "./typed";

const pt = (x: number, y = 0) => ({ x, y });

describe("signature capture", () => {
  it("maps offsets onto the 1024 grid, clamped", () => {
    expect([gridCoordinate(0, 300), gridCoordinate(150, 300), gridCoordinate(300, 300), gridCoordinate(400, 300), gridCoordinate(-5, 300), gridCoordinate(5, 0)]).toEqual([
      0, 512, 1023, 1023, 0, 0,
    ]);
  });

  it("takes the aspect at each stroke and refuses the 201st stroke", () => {
    let d: SignatureDrawing = EMPTY_DRAWING;
    for (let i = 0; i < 200; i++) d = beginStroke(d, pt(i), 800, 200)!;
    expect(d.aspect).toBe(4);
    expect(d.strokes).toHaveLength(200);
    expect(beginStroke(d, pt(1), 800, 200)).toBeNull();
  });

  it("records no 1501st point and skips repeats", () => {
    let d = beginStroke(EMPTY_DRAWING, pt(0), 300, 100)!;
    d = extendStroke(d, [pt(0), pt(1), pt(1), pt(2)]);
    expect(d.strokes[0]).toEqual([pt(0), pt(1), pt(2)]);
    d = extendStroke(d, Array.from({ length: 1600 }, (_, i) => pt(i % 1000, Math.floor(i / 1000) + 1)));
    expect(d.strokes[0]).toHaveLength(1500);
    expect(beginStroke(d, pt(5), 300, 100)).toBeNull();
  });

  it("counts ink from 12 points", () => {
    const of = (n: number) => ({ aspect: 3, strokes: [Array.from({ length: n }, (_, i) => pt(i))] });
    expect([hasInk(of(11)), hasInk(of(12))]).toEqual([false, true]);
  });
});

describe("typed signature", () => {
  it.each([
    ["Zoë Łukasiewicz-O’Brien", true],
    ["  Anne \t Marie ", true],
    ["Ştefan Ţăranu", true],
    ["Σοφία", false],
    ["李", false],
    ["   ", false],
  ])("%j can be typed: %s", (name, ok) => expect(canTypeName(name)).toBe(ok));

  it("normalises before judging", () => {
    expect(normaliseTypedName("  Zoe\u0308   Li ")).toBe("Zoë Li");
    expect(canTypeName("Zoe\u0308")).toBe(true);
  });

  it("shrinks a long name to fit between the margins, never below 6 px", () => {
    const ctx = { font: "", measureText: (text: string) => ({ width: text.length * Number(/(\d+(\.\d+)?)px/.exec(ctx.font)![1]) * 0.5 }) };
    const short = layoutTypedName(ctx, "Ann", 600, 200);
    expect(short.size).toBe(120);
    const long = layoutTypedName(ctx, "A".repeat(40), 600, 200);
    expect(long.size * 0.5 * 40).toBeLessThanOrEqual(600 - 2 * 36 + 0.001);
    expect(layoutTypedName(ctx, "A".repeat(4000), 600, 200).size).toBe(6);
  });
});
