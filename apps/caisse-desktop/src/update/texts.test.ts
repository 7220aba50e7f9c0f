import { describe, expect, it } from "vitest";
import { LANGUAGES } from "../i18n";

type Table = Record<string, string>;
const tables = import.meta.glob<Table>("../i18n/locales/*/{update,settings}.json", { eager: true, import: "default" });
const table = (language: string, ns: string): Table => tables[`../i18n/locales/${language}/${ns}.json`] ?? {};
const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();
const SETTINGS_KEYS = ["keywords_updates", "page_desc_updates"];

describe("update texts", () => {
  it.each(LANGUAGES.filter((l) => l !== "fr"))("%s has every French key with the same placeholders", (language) => {
    const fr = table("fr", "update");
    const own = table(language, "update");
    for (const [key, text] of Object.entries(fr)) {
      expect(own[key], key).toBeTruthy();
      expect(placeholders(own[key] as string), key).toEqual(placeholders(text));
    }
    // Plural forms of the language's own rules are fine; keys it invents are not.
    for (const key of Object.keys(own)) expect(key in fr || /_(few|many)$/.test(key), key).toBe(true);
    for (const key of SETTINGS_KEYS) expect(table(language, "settings")[key], key).toBeTruthy();
    // Written, not copied: the long sentences differ from the French.
    expect(own.required_message).not.toBe(fr.required_message);
  });

  it("French carries the two settings keys", () => {
    for (const key of SETTINGS_KEYS) expect(table("fr", "settings")[key]).toBeTruthy();
  });
});
