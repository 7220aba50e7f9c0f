import { describe, expect, it } from "vitest";
import {
  addPhoneDigit,
  emailKeyRows,
  emailPhysicalKey,
  eraseLast,
  nameKeyRows,
  shiftActive,
  typeEmailKey,
  typeEmailProvider,
  typeNameKey,
} from "./rules";
import type { DisplayLanguage } from "../i18n";

// Types keys as the on-screen keyboard does: automatic shift, no manual one.
const typeName = (keys: string, language: DisplayLanguage = "fr") =>
  [...keys].reduce((text, k) => typeNameKey(text, k, shiftActive(text, null), language), "");

describe("name keyboard", () => {
  it.each([
    ["jean-marie", "Jean-Marie"],
    ["o'neil", "O'Neil"],
    [" anne  sophie", "Anne Sophie"],
    ["élodie", "Élodie"],
  ])("typing %j gives %j", (keys, text) => expect(typeName(keys)).toBe(text));

  it("keeps ß as it is and stops at 60 characters", () => {
    expect(typeNameKey("", "ß", true, "de")).toBe("ß");
    const full = "a".repeat(60);
    expect(typeNameKey(full, "b", false, "fr")).toBe(full);
    expect(typeNameKey("a".repeat(59), "b", false, "fr")).toHaveLength(60);
  });

  it("a manual shift turns the shown state the other way for one key", () => {
    expect(typeNameKey("", "a", shiftActive("", false), "fr")).toBe("a");
    expect(typeNameKey("Jo", "e", shiftActive("Jo", true), "fr")).toBe("JoE");
  });

  it("places the apostrophe and hyphen by the layout", () => {
    expect(nameKeyRows("fr")).toEqual({ second: [..."qsdfghjklm"], third: [..."wxcvbn", "'", "-"] });
    expect(nameKeyRows("de")).toEqual({ second: [..."asdfghjkl", "'"], third: [..."yxcvbnm", "-"] });
  });

  it("erases a whole code point", () => expect(eraseLast("Zoé😀")).toBe("Zoé"));
});

describe("e-mail keyboard", () => {
  it("places @ on the second row when it has 9 letters, else on the third", () => {
    expect(emailKeyRows("en")[1]).toEqual([..."asdfghjkl", "@"]);
    expect(emailKeyRows("fr")[2]).toEqual([..."wxcvbn", "@", ".", "-", "_"]);
  });

  it.each([
    ["a second @", "marie@", "@", "marie@"],
    ["a letter at 254", "a".repeat(254), "b", "a".repeat(254)],
    ["a letter", "mar", "i", "mari"],
  ])("%s", (_n, text, key, out) => expect(typeEmailKey(text, key)).toBe(out));

  it.each([
    ["", "@gmail.com", ""],
    ["@", "@gmail.com", "@"],
    ["marie", "@orange.fr", "marie@orange.fr"],
    ["marie@gmai", "@gmail.com", "marie@gmail.com"],
  ])("provider on %j", (text, provider, out) => expect(typeEmailProvider(text, provider)).toBe(out));

  it("takes physical keys in lower case and leaves shortcuts to the browser", () => {
    const key = (k: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey", boolean>> = {}) => ({ key: k, ctrlKey: false, metaKey: false, altKey: false, ...mods });
    expect(emailPhysicalKey("m", key("A"))).toBe("ma");
    expect(emailPhysicalKey("m", key("+"))).toBe("m+");
    expect(emailPhysicalKey("ma", key("Backspace"))).toBe("m");
    expect(emailPhysicalKey("m", key("v", { ctrlKey: true }))).toBeNull();
    expect(emailPhysicalKey("m", key("é"))).toBeNull();
    expect(emailPhysicalKey("m", key("Tab"))).toBeNull();
  });
});

describe("phone pad", () => {
  it("stops at 15 digits, separators not counted", () => {
    expect(addPhoneDigit("06 12", "3")).toBe("06 123");
    expect(addPhoneDigit("1".repeat(15), "2")).toBeNull();
    expect(addPhoneDigit("+33 6 12 34 56 78 90 12", "3")).toBeNull();
  });
});
