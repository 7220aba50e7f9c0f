import { describe, expect, it } from "vitest";
import { PAPER_80MM, shopSampleReceiptRows } from "@pelzo/caisse-core";
import { documentTranslator, ensureLanguage, i18next, initI18n } from "./index";

describe("lookups in another language than the screen's", () => {
  it("answer in that language once its tables are loaded, whatever the screen shows", async () => {
    await initI18n("fr");
    await ensureLanguage("de");
    expect(i18next.t("caisse.gift_card_print", { lng: "de" })).toBe("Karte drucken");
    expect(i18next.language).toBe("fr");
    expect(i18next.t("caisse.gift_card_print")).toBe("Imprimer la carte");
  });

  it("load a document language before the first lookup and never answer a key", async () => {
    await initI18n("fr");
    const t = await documentTranslator("pl");
    expect(t("caisse.gift_card_print", { lng: "pl" })).toBe(i18next.getResource("pl", "caisse", "gift_card_print"));
    expect(t("caisse.gift_card_print", { lng: "pl" })).not.toBe("Imprimer la carte");
    for (const key of ["caisse.no_such_key", "no_such_namespace.preview_sample_article", "legal.no_such_key"]) {
      expect(t(key, { lng: "pl" })).toBe("");
    }
    expect(t("legal.preview_sample_article", { lng: "pl" })).toBe("Przykładowy artykuł");
    // Asked for a language it was not made for, it does not answer French instead.
    expect(t("caisse.gift_card_print", { lng: "nl" })).toBe("");
  });

  it("give a sample receipt in German with no key on it while the screen is French", async () => {
    await initI18n("fr");
    const t = await documentTranslator("de");
    const rows = shopSampleReceiptRows(
      { legal_name: "Radhaus GmbH", legal_country_code: "DE" },
      { commercial_name: "Radhaus", legal_country_code: "DE" },
      { locale: "de", timezone: null },
      null,
      false,
      null,
      false,
      PAPER_80MM,
      t,
      { currency: "EUR" },
      Date.UTC(2025, 2, 21, 13, 5),
    );
    const texts = (rows ?? []).flatMap((r) => (r.kind === "text" ? [r.text] : []));
    expect(texts.some((text) => text.startsWith("Beispielartikel"))).toBe(true);
    expect(texts.filter((text) => /preview_sample|legal\./.test(text))).toEqual([]);
  });
});
