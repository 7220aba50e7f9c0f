import { describe, expect, it } from "vitest";
import {
  capitalizeName,
  formatPhoneAsYouType,
  fullName,
  internationalPhone,
  isReviewUrl,
  isValidEmail,
  PHONE_COUNTRIES,
  phoneCallingCode,
  validateCustomerDisplayRecord,
} from "./contact";

describe("contact helpers", () => {
  it.each([
    [" marie@example.fr ", true],
    ["jean.dupont+caisse@mail.co.uk", true],
    ["marie@example", false],
    ["marie@@example.fr", false],
    [".marie@example.fr", false],
    ["marie..d@example.fr", false],
    ["", false],
  ])("e-mail %j passes: %s", (text, ok) => expect(isValidEmail(text)).toBe(ok));

  it("knows the sixteen countries and their calling codes", () => {
    expect(PHONE_COUNTRIES).toHaveLength(16);
    expect(PHONE_COUNTRIES[0]).toBe("FR");
    expect(["FR", "GP", "BE", "CH", "GB", "PL"].map((c) => phoneCallingCode(c as never))).toEqual(["33", "590", "32", "41", "44", "48"]);
  });

  it("formats as typed and lets a + number change the country", () => {
    expect(formatPhoneAsYouType("0612345678", "FR")).toEqual({ text: "06 12 34 56 78", country: "FR" });
    expect(formatPhoneAsYouType("+32470123456", "FR").country).toBe("BE");
  });

  it.each([
    ["06 12 34 56 78", "FR", "06 12 34 56 78"],
    ["0470 12 34 56", "BE", "+32 470 12 34 56"],
    ["+33612345678", "FR", "+33 6 12 34 56 78"],
    ["12", "DE", "12"],
  ] as const)("international form of %s for %s", (text, country, out) => expect(internationalPhone(text, country)).toBe(out));

  it("capitalises every part of a name", () => {
    expect(capitalizeName("jean-marie d'arc o\u2019neil  van")).toBe("Jean-Marie D'Arc O\u2019Neil  Van");
    expect(capitalizeName("éloïse")).toBe("Éloïse");
    expect(fullName("  Marie ", "", " Curie")).toBe("Marie Curie");
  });

  it.each([
    ["https://g.page/r/abc", true],
    ["https:///abc", false],
    ["https://?x", false],
    ["http://example.fr", false],
    ["https://exa mple.fr", false],
    ["https://example.fr/" + "a".repeat(482), false],
    ["https://example.fr/" + "a".repeat(481), true],
    ["https://[bad", false],
  ])("review address %# passes: %s", (url, ok) => expect(isReviewUrl(url)).toBe(ok));
});

describe("customer-display record", () => {
  const base = { offer_self_entry: true, offer_language_menu: false, offer_receipt_email: true, offer_receipt_qr: false };

  it("trims texts and saves empty ones as null", () => {
    const r = validateCustomerDisplayRecord({ ...base, welcome_line_1: "  Bonjour ", thanks_message: "   ", review_url: " https://x.fr ", review_caption: "Avis" });
    expect(r).toEqual({
      ok: true,
      record: { ...base, welcome_line_1: "Bonjour", welcome_line_2: null, thanks_message: null, review_url: "https://x.fr", review_caption: "Avis" },
    });
  });

  it.each([
    [{ welcome_line_2: "a".repeat(61) }, "CUSTOMER_DISPLAY_WELCOME_INVALID"],
    [{ welcome_line_1: "a\u0007b" }, "CUSTOMER_DISPLAY_WELCOME_INVALID"],
    [{ thanks_message: "a".repeat(41) }, "CUSTOMER_DISPLAY_THANKS_INVALID"],
    [{ review_url: "https://x.fr", review_caption: "a\u007f" }, "CUSTOMER_DISPLAY_REVIEW_CAPTION_INVALID"],
    [{ review_url: "ftp://x.fr", review_caption: "Avis" }, "CUSTOMER_DISPLAY_REVIEW_URL_INVALID"],
    [{ review_url: "https://x.fr" }, "CUSTOMER_DISPLAY_REVIEW_INCOMPLETE"],
    [{ review_caption: "Avis" }, "CUSTOMER_DISPLAY_REVIEW_INCOMPLETE"],
  ])("refuses %j with %s", (fields, error) => {
    expect(validateCustomerDisplayRecord({ ...base, ...fields })).toEqual({ ok: false, error });
  });

  it("counts code points, not UTF-16 units", () => {
    expect(validateCustomerDisplayRecord({ ...base, thanks_message: "😀".repeat(40) }).ok).toBe(true);
  });
});
