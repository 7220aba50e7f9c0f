import { describe, expect, it } from "vitest";
import {
  PAPER_58MM,
  PAPER_80MM,
  centreText,
  emphasisStyle,
  fitText,
  geometryForColumns,
  labelAmountLine,
  padLeft,
  padRight,
  paperGeometry,
  widestText,
  wrapText,
} from "../src/index";

const NBSP = "\u00A0";

describe("fixed-width text", () => {
  it.each([
    ["Bicyclette", 6, "Bicyc…"],
    ["Bicyclette", 1, "B"],
    ["Bicyclette", 0, ""],
    ["Bicyclette", -3, ""],
    ["Vélo", 4, "Vélo"],
    // Widths are code points: the emoji is one column, not two UTF-16 units.
    ["😀😀😀", 3, "😀😀😀"],
    ["😀😀😀😀", 3, "😀😀…"],
  ])("fitText(%j, %i) is %j", (text, width, expected) => {
    expect(fitText(text, width)).toBe(expected);
  });

  it("pads on the right after cutting, and on the left without ever cutting", () => {
    expect(padRight("Bicyclette", 6)).toBe("Bicyc…");
    expect(padRight("ab", 5)).toBe("ab   ");
    expect(padRight("😀", 3)).toBe("😀  ");
    expect(padLeft("123456", 4)).toBe("123456");
    expect(padLeft("12", 4)).toBe("  12");
  });

  it("centres with the spare space before the text only", () => {
    expect(centreText("abc", 8)).toBe("  abc");
    expect(centreText("Bicyclette", 6)).toBe("Bicyc…");
  });

  it("ends the amount exactly at the width, or gives the amount alone when there is no room", () => {
    const amount = `24,00${NBSP}€`;
    const line = labelAmountLine("Exemple d'article", amount, 48);
    expect(Array.from(line)).toHaveLength(48);
    expect(line).toBe("Exemple d'article".padEnd(39) + "  " + amount);
    expect(labelAmountLine("A label far too long for the little room left here", amount, 48)).toBe(
      "A label far too long for the little ro…  " + amount,
    );
    expect(labelAmountLine("Total", "x".repeat(46), 48)).toBe("x".repeat(46));
    expect(labelAmountLine("Total", "x".repeat(45), 48)).toBe("T  " + "x".repeat(45));
  });

  it.each([
    ["Carte cadeau", 5, ["Carte", "cadea", "u"]],
    ["Carte cadeau", 12, ["Carte cadeau"]],
    ["", 10, [""]],
    ["  Carte", 10, ["Carte"]],
    ["abc ", 3, ["abc", ""]],
    ["a  b", 10, ["a  b"]],
    ["aa bb", 3, ["aa", "bb"]],
    ["ab cdefghij k", 4, ["ab", "cdef", "ghij", "k"]],
    ["ab cdefgh ij", 4, ["ab", "cdef", "gh", "ij"]],
    [`12,50${NBSP}€ dû`, 8, [`12,50${NBSP}€`, "dû"]],
    ["a-b/c\td", 3, ["a-b", "/c\t", "d"]],
    ["😀😀😀😀 x", 3, ["😀😀😀", "😀 x"]],
  ])("wraps %j at %i", (text, width, lines) => {
    expect(wrapText(text, width)).toEqual(lines);
  });

  it("measures the widest text with a floor", () => {
    expect(widestText(["ab", "😀😀😀"], 2)).toBe(3);
    expect(widestText([], 9)).toBe(9);
  });
});

describe("emphasisStyle", () => {
  it.each([
    ["normal", 1, false],
    ["bold", 1, true],
    ["double", 2, true],
    ["huge", 1, true],
    [undefined, 1, true],
  ])("%s prints at scale %i, bold %s", (emphasis, scale, bold) => {
    expect(emphasisStyle(emphasis)).toEqual({ scale, bold });
  });
});

describe("paper geometry", () => {
  it("derives the measures from a 203 dpi head", () => {
    expect(PAPER_80MM.columns).toBe(48);
    expect(PAPER_80MM.marginPt).toBeCloseTo(11.238, 3);
    expect(PAPER_58MM.columns).toBe(32);
    expect(PAPER_58MM.marginPt).toBeCloseTo(14.1062, 3);
    expect(PAPER_80MM.cellWidthPt).toBeCloseTo(4.2562, 4);
    expect(PAPER_80MM.fontSizePt).toBeCloseTo(7.0936, 4);
    expect(PAPER_80MM.rowHeightPt).toBeCloseTo(9.5764, 4);
  });

  it("returns the presets themselves for 48 and 32 columns and an 80 mm paper otherwise", () => {
    expect(geometryForColumns(48)).toBe(PAPER_80MM);
    expect(geometryForColumns(32)).toBe(PAPER_58MM);
    const g42 = geometryForColumns(42);
    expect(g42).toEqual(paperGeometry(80, 42));
    expect(g42.widthMm).toBe(80);
    expect(g42.marginPt).toBeCloseTo(24.0065, 3);
  });
});
