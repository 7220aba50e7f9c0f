import { describe, expect, it } from "vitest";
import { compareVersions, lineDisplayName } from "../src/index";

describe("compareVersions", () => {
  it.each([
    ["1.2.3", "1.2.3", 0],
    ["1.2.4", "1.2.3", 1],
    ["1.10.0", "1.9.9", 1],
    ["2.0.0", "10.0.0", -8],
    ["1.2", "1.2.0", 0],
    ["1.2.3", "1.2.3-4", 1],
    ["1.2.3-4", "1.2.3", -1],
    ["1.2.3-4", "1.2.3-10", -6],
    ["1.2.3-rc1", "1.2.3-0", 0],
    ["1.2.3-rc1", "1.2.3", -1],
    ["1.2.3-1-2", "1.2.3-0", 0],
    ["1.x.3", "1.0.3", 0],
  ])("compareVersions(%s, %s) = %i", (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
  });

  it("sorts a release history newest first", () => {
    const sorted = ["1.2.0", "1.10.0", "1.10.0-2", "1.9.1"].sort((a, b) => compareVersions(b, a));
    expect(sorted).toEqual(["1.10.0", "1.10.0-2", "1.9.1", "1.2.0"]);
  });
});

describe("lineDisplayName", () => {
  it.each([
    [{ product_name: "T-shirt" }, "T-shirt"],
    [{ product_name: "T-shirt", variant_label: "M" }, "T-shirt - M"],
    [{ product_name: "T-shirt", variant_label: "" }, "T-shirt"],
    [{ product_name: "T-shirt", variant_label: "M", custom_label: "Cadeau" }, "Cadeau"],
    [{ product_name: "T-shirt", custom_label: " " }, "T-shirt"],
    [{ product_name: "T-shirt", variant_label: null, custom_label: null }, "T-shirt"],
  ])("names %j %j", (line, name) => {
    expect(lineDisplayName(line)).toBe(name);
  });
});
