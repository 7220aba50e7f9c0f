import { describe, expect, it } from "vitest";
import { shopPhoneCountry, valuesFromDraft } from "./SelfEntryFlow";

const draft = { firstName: "", lastName: "", email: "", phoneCountry: "", phoneNational: "", marketingOptIn: false, field: "phone" } as const;

describe("the shop's phone country", () => {
  it.each([
    ["FR", "FR"],
    ["be", "BE"],
    ["Belgique", "BE"],
    ["Belgium", "BE"],
    ["suisse", "CH"],
    ["US", "FR"],
    ["Atlantis", "FR"],
    [null, "FR"],
  ])("%j gives %s", (recorded, code) => expect(shopPhoneCountry(recorded)).toBe(code));

  it.each([
    ["Belgique", "0470 12 34 56", "+32 470 12 34 56"],
    ["Schweiz", "078 123 45 67", "+41 78 123 45 67"],
    ["France", "06 12 34 56 78", "06 12 34 56 78"],
  ])("composes a number typed without a country for a shop in %s", (recorded, national, phone) => {
    expect(valuesFromDraft({ ...draft, phoneNational: national }, shopPhoneCountry(recorded)).phone).toBe(phone);
  });
});
