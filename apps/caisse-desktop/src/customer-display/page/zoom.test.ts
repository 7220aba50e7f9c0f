import { describe, expect, it } from "vitest";
import { designUnit, readZoom } from "./zoom";

describe("tablet zoom", () => {
  it.each([
    [null, 100],
    ["", 100],
    ["abc", 100],
    ["1000", 100],
    ["-50", 100],
    ["12.5", 100],
    ["114", 110],
    ["115", 120],
    ["149", 150],
    ["200", 150],
    ["7", 50],
    ["060", 60],
  ])("stored %j reads as %i", (stored, zoom) => expect(readZoom(stored)).toBe(zoom));

  it.each([
    [1920, 1080, 100, 1],
    [1280, 800, 100, 1280 / 1920],
    [800, 600, 100, 0.6],
    [3840, 2160, 100, 1.25],
    [1920, 1080, 150, 1.5],
    [800, 600, 50, 0.3],
  ])("a %ix%i window at %i %% gives a unit of %f", (w, h, zoom, unit) => expect(designUnit(w, h, zoom)).toBeCloseTo(unit, 6));
});
