import { describe, expect, it } from "vitest";
import { LANGUAGES, initI18n } from "../i18n";
import type { GiftCardPrintFailureKind } from "./useGiftCardSlipPrint";

const tables = import.meta.glob<Record<string, string>>("../i18n/locales/*/caisse.json", { eager: true, import: "default" });
const table = (language: string) => tables[`../i18n/locales/${language}/caisse.json`];

// Screens word a failure as "caisse.gift_card_print_" followed by its kind.
const KINDS: GiftCardPrintFailureKind[] = ["unreachable", "interrupted", "misconfigured", "unreadable"];

describe("gift-card print texts", () => {
  it("has a text for every failure kind", () => {
    for (const kind of KINDS) expect(table("fr")[`gift_card_print_${kind}`]).toBeTruthy();
  });

  it.each(LANGUAGES.filter((l) => l !== "fr"))("%s has every French key, none empty", (language) => {
    const t = table(language);
    expect(Object.keys(t).sort()).toEqual(Object.keys(table("fr")).sort());
    for (const text of Object.values(t)) expect(text.trim()).not.toBe("");
  });

  it("resolves through the translator in French and in a loaded language", async () => {
    const i18n = await initI18n("de");
    expect(i18n.t("caisse.gift_card_print", { lng: "fr" })).toBe("Imprimer la carte");
    expect(i18n.t("caisse.gift_card_print")).toBe("Karte drucken");
  });
});
