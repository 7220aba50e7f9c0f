import { describe, expect, it } from "vitest";
import { contentFlags, counterShown, errorFieldOf, formOf, normaliseReviewUrl, previewSettings, requestBody } from "./contentForm";

const blank = formOf(null);

describe("the review address as typed", () => {
  it.each([
    ["  ", ""],
    ["g.page/r/cycles", "https://g.page/r/cycles"],
    ["//g.page/r/cycles", "https://g.page/r/cycles"],
    ["  https://g.page/r/cycles  ", "https://g.page/r/cycles"],
    ["HTTP://g.page/r/cycles", "HTTP://g.page/r/cycles"],
    ["ftp://files.example", "ftp://files.example"],
    ["c++.x-y://thing", "c++.x-y://thing"],
  ])("%j becomes %j", (typed, normal) => expect(normaliseReviewUrl(typed)).toBe(normal));

  it("another scheme stays as typed and is then refused", () => {
    expect(contentFlags({ ...blank, review_url: "ftp://files.example", review_caption: "Avis" }).urlValid).toBe(false);
    expect(contentFlags({ ...blank, review_url: "g.page/r/x", review_caption: "Avis" }).urlValid).toBe(true);
  });
});

describe("what the form derives", () => {
  it.each([
    ["nothing", {}, { missing: null, hasLink: false, hasCustomText: false }],
    ["a caption without a link", { review_caption: "Laissez un avis" }, { missing: "link", hasLink: false }],
    ["a link without a caption", { review_url: "g.page/r/x" }, { missing: "caption", hasLink: true }],
    ["a blank caption counts as none", { review_url: "g.page/r/x", review_caption: "  " }, { missing: "caption" }],
    ["an invalid link is no link", { review_url: "https://a b" }, { missing: null, hasLink: false, urlValid: false }],
    ["both", { review_url: "g.page/r/x", review_caption: "Avis" }, { missing: null, hasLink: true, hasCustomText: true }],
  ])("%s", (_, patch, expected) => {
    expect(contentFlags({ ...blank, ...patch })).toMatchObject(expected);
  });

  it("reads absent options as on and null texts as empty", () => {
    expect(formOf({ welcome_line_1: null, offer_receipt_qr: false })).toEqual({
      ...blank,
      offer_receipt_qr: false,
    });
    expect(blank.offer_self_entry && blank.offer_language_menu && blank.offer_receipt_email).toBe(true);
  });

  it("shows the counter from 80 % of the limit, in code points", () => {
    expect(counterShown("x".repeat(31), 40)).toBe(false);
    expect(counterShown("x".repeat(32), 40)).toBe(true);
    // 32 emoji are 64 UTF-16 units but 32 characters.
    expect(counterShown("🚲".repeat(31), 40)).toBe(false);
    expect(counterShown("é".repeat(48), 60)).toBe(true);
  });
});

describe("saving", () => {
  it.each([
    ["VALIDATION: CUSTOMER_DISPLAY_WELCOME_INVALID", "welcome"],
    ["CUSTOMER_DISPLAY_THANKS_INVALID", "thanks"],
    ["CUSTOMER_DISPLAY_REVIEW_URL_INVALID", "review_url"],
    ["CUSTOMER_DISPLAY_REVIEW_CAPTION_INVALID", "review_caption"],
    ["CUSTOMER_DISPLAY_REVIEW_INCOMPLETE", "review_incomplete"],
    ["FORBIDDEN", "save"],
    ["HTTP 503", "save"],
  ])("a refusal %j points at %s", (message, field) => expect(errorFieldOf(message)).toBe(field));

  it("sends the review address normalised", () => {
    expect(requestBody({ ...blank, review_url: " g.page/r/x " }).review_url).toBe("https://g.page/r/x");
  });

  it("previews the link only once it is valid and captioned", () => {
    expect(previewSettings({ ...blank, review_url: "g.page/r/x" }).reviewUrl).toBeNull();
    expect(previewSettings({ ...blank, review_url: "g.page/r/x", review_caption: " Avis " })).toMatchObject({
      reviewUrl: "https://g.page/r/x",
      reviewCaption: "Avis",
      welcomeLine1: null,
    });
  });
});
