import { describe, expect, it } from "vitest";
import { currencyForCountry } from "./ShopProfileGate";

describe("the shop's currency", () => {
  it.each([
    ["FR", "EUR"],
    ["CH", "CHF"],
    ["re", "EUR"],
    ["ZZ", "EUR"],
    ["", "EUR"],
    [null, "EUR"],
  ])("%j gives %s", (country, currency) => {
    expect(currencyForCountry(country)).toBe(currency);
  });
});
