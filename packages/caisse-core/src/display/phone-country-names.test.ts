import { describe, expect, it } from "vitest";
import { PHONE_COUNTRIES } from "./contact";
import { phoneCountryOf } from "./phone-country-names";

const LANGUAGES = ["fr", "de", "en", "es", "it", "nl", "pl", "pt"];

describe("phone country of a shop's legal country", () => {
  it.each([
    ["BE", "BE"],
    ["be", "BE"],
    [" ch ", "CH"],
    ["Gb", "GB"],
    ["Belgique", "BE"],
    ["belgium", "BE"],
    ["BELGIË", "BE"],
    ["belgie", "BE"],
    ["Suisse", "CH"],
    ["SCHWEIZ", "CH"],
    ["suica", "CH"],
    ["pays bas", "NL"],
    ["Pays-Bas", "NL"],
    ["  Royaume-Uni ", "GB"],
    ["wlochy", "IT"],
    ["WŁOCHY", "IT"],
    ["la reunion", "RE"],
    ["Guyane", "GF"],
  ])("%j is %s", (value, code) => expect(phoneCountryOf(value)).toBe(code));

  it.each([
    ["a country outside the phone list", "US"],
    ["a name outside the phone list", "Canada"],
    ["an ISO code of three letters", "BEL"],
    ["not a country", "Atlantis"],
    ["a name with a word more", "Belgique Nord"],
    ["empty", ""],
    ["blank", "  "],
    ["null", null],
    ["undefined", undefined],
  ])("%s gives none", (_what, value) => expect(phoneCountryOf(value)).toBeNull());

  // The platform's own names, where it has them, must all be known.
  it.each(LANGUAGES)("knows every phone country as named in %s", (language) => {
    const names = new Intl.DisplayNames([language], { type: "region", fallback: "none" });
    for (const code of PHONE_COUNTRIES) {
      const name = names.of(code);
      if (name === undefined) continue;
      expect(phoneCountryOf(name), `${language} ${name}`).toBe(code);
      expect(phoneCountryOf(name.toLocaleUpperCase(language)), `${language} ${name}`).toBe(code);
    }
  });
});
