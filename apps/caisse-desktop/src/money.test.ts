import { beforeEach, describe, expect, it } from "vitest";
import {
  formatMoney,
  formatPercentage,
  getActiveCurrency,
  getLegalCountryCode,
  getMoneyLocale,
  resetMoneyForTests,
  setActiveCurrency,
  setMoneyLocale,
} from "./money";

const NNBSP = "\u202f";

describe("money", () => {
  beforeEach(() => resetMoneyForTests());

  it("refuses to format before a currency is active", () => {
    expect(() => getActiveCurrency()).toThrow(/^money: no active currency\./);
    expect(() => formatMoney(100)).toThrow(/^money: no active currency\./);
  });

  it("makes an unknown currency EUR", () => {
    setActiveCurrency("XYZ");
    expect(getActiveCurrency()).toBe("EUR");
    setActiveCurrency("chf");
    expect(getActiveCurrency()).toBe("CHF");
  });

  it("formats French amounts with narrow no-break spaces and a decimal comma", () => {
    setActiveCurrency("EUR");
    setMoneyLocale({ locale: "fr", legalCountryCode: "FR" });
    expect(formatMoney(123456)).toBe(`1${NNBSP}234,56${NNBSP}€`);
    expect(formatMoney(-5)).toBe(`-0,05${NNBSP}€`);
    expect(formatPercentage(5.555)).toBe(`5,56${NNBSP}%`);
  });

  it("keeps only known locales and sets each key only when present", () => {
    setMoneyLocale({ locale: "xx", legalCountryCode: "be" });
    expect(getMoneyLocale()).toBeNull();
    expect(getLegalCountryCode()).toBe("BE");
    setMoneyLocale({ locale: "de" });
    expect(getMoneyLocale()).toBe("de");
    expect(getLegalCountryCode()).toBe("BE");
    setMoneyLocale({ legalCountryCode: null });
    expect(getLegalCountryCode()).toBeNull();
  });
});
