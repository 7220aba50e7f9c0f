import { describe, expect, it } from "vitest";
import { LANGUAGES } from "../../i18n";

type Table = Record<string, string>;
const tables = import.meta.glob<Table>("../../i18n/locales/*/settings_caisse.json", { eager: true, import: "default" });
const table = (language: string): Table => tables[`../../i18n/locales/${language}/settings_caisse.json`] ?? {};

// The devices section's description: its switch is a setting of this computer, saved at once.
describe("the devices section's description", () => {
  it.each(LANGUAGES)("is written in %s", (language) => {
    const text = table(language).applies_now ?? "";
    expect(text.trim()).not.toBe("");
    if (language !== "fr") expect(text).not.toBe(table("fr").applies_now);
    expect(Object.keys(table(language))).toEqual(Object.keys(table("fr")));
  });
});
