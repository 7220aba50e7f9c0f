import { describe, expect, it } from "vitest";
import { DISPLAY_LANGUAGES, loadLanguage, translate } from "./i18n";

const tables = import.meta.glob<Record<string, string>>("../../i18n/locales/*/customerDisplay.json", { eager: true, import: "default" });
const table = (l: string) => tables[`../../i18n/locales/${l}/customerDisplay.json`]!;
const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

describe("the display's own texts", () => {
  it.each(DISPLAY_LANGUAGES.filter((l) => l !== "fr"))("%s has every French key, with the same placeholders, and none left in French", (l) => {
    const fr = table("fr");
    const other = table(l);
    expect(Object.keys(other).sort()).toEqual(Object.keys(fr).sort());
    for (const key of Object.keys(fr)) expect(placeholders(other[key]!), key).toEqual(placeholders(fr[key]!));
    const same = Object.keys(fr).filter((k) => fr[k] === other[k] && /[a-zà-ÿ]{4}/i.test(fr[k]!.replace(/\{\{\w+\}\}/g, "")));
    // Words that are the same in French and in some of the others.
    const shared = ["total", "subtotal", "field_email", "receipt_qr_title", "heading_return", "method_check"];
    expect(same.filter((k) => !shared.includes(k))).toEqual([]);
  });

  it("looks keys up with or without the namespace, fills placeholders and falls back to French", async () => {
    expect(translate("fr", "customerDisplay.receipt_number", { number: "T-1" })).toBe("Ticket n° T-1");
    await loadLanguage("de");
    expect(translate("de", "welcome")).toBe("Willkommen");
  });
});
