import { isReviewUrl, type CustomerDisplaySettings } from "@pelzo/caisse-core";
import type { CustomerDisplayRecordInput } from "../../../customer-display/screenBuilder";

// The shop's display texts and options as the settings form edits them.

export interface DisplayContentForm {
  welcome_line_1: string;
  welcome_line_2: string;
  thanks_message: string;
  review_caption: string;
  review_url: string;
  offer_self_entry: boolean;
  offer_language_menu: boolean;
  offer_receipt_email: boolean;
  offer_receipt_qr: boolean;
}

export type ContentTextField = "welcome_line_1" | "welcome_line_2" | "thanks_message" | "review_caption" | "review_url";
export type ContentOfferField = "offer_self_entry" | "offer_language_menu" | "offer_receipt_email" | "offer_receipt_qr";

export const FIELD_LIMITS: Readonly<Record<ContentTextField, number>> = {
  welcome_line_1: 60,
  welcome_line_2: 60,
  thanks_message: 40,
  review_caption: 60,
  review_url: 500,
};

export const TEXT_FIELDS = ["welcome_line_1", "welcome_line_2", "thanks_message", "review_caption", "review_url"] as const;
export const OFFER_FIELDS = ["offer_self_entry", "offer_language_menu", "offer_receipt_email", "offer_receipt_qr"] as const;

export function formOf(record: CustomerDisplayRecordInput | null | undefined): DisplayContentForm {
  const text = (v: unknown) => (typeof v === "string" ? v : "");
  const flag = (v: unknown) => v !== false;
  const r = record ?? {};
  return {
    welcome_line_1: text(r.welcome_line_1),
    welcome_line_2: text(r.welcome_line_2),
    thanks_message: text(r.thanks_message),
    review_caption: text(r.review_caption),
    review_url: text(r.review_url),
    offer_self_entry: flag(r.offer_self_entry),
    offer_language_menu: flag(r.offer_language_menu),
    offer_receipt_email: flag(r.offer_receipt_email),
    offer_receipt_qr: flag(r.offer_receipt_qr),
  };
}

/** Adds the https scheme a pasted address often lacks; an address with any scheme stays as typed. */
export function normaliseReviewUrl(text: string): string {
  const t = text.trim();
  if (t === "") return "";
  if (/^[a-z][a-z0-9+.-]*:\/\//i.test(t)) return t;
  return `https://${t.replace(/^\/+/, "")}`;
}

export const codePoints = (text: string): number => [...text].length;

export interface ContentFlags {
  urlValid: boolean;
  hasLink: boolean;
  missing: "link" | "caption" | null;
  hasCustomText: boolean;
}

export function contentFlags(form: DisplayContentForm): ContentFlags {
  const url = normaliseReviewUrl(form.review_url);
  const urlValid = url === "" || isReviewUrl(url);
  const hasLink = form.review_url.trim() !== "" && urlValid;
  const captionSet = form.review_caption.trim() !== "";
  const missing = captionSet && form.review_url.trim() === "" ? "link" : hasLink && !captionSet ? "caption" : null;
  const hasCustomText = TEXT_FIELDS.some((k) => form[k] !== "");
  return { urlValid, hasLink, missing, hasCustomText };
}

export type ContentErrorField = "welcome" | "thanks" | "review_url" | "review_caption" | "review_incomplete" | "save";

const ERROR_FIELDS: readonly [string, ContentErrorField][] = [
  ["CUSTOMER_DISPLAY_WELCOME_INVALID", "welcome"],
  ["CUSTOMER_DISPLAY_THANKS_INVALID", "thanks"],
  ["CUSTOMER_DISPLAY_REVIEW_URL_INVALID", "review_url"],
  ["CUSTOMER_DISPLAY_REVIEW_CAPTION_INVALID", "review_caption"],
  ["CUSTOMER_DISPLAY_REVIEW_INCOMPLETE", "review_incomplete"],
];

export function errorFieldOf(message: string): ContentErrorField {
  return ERROR_FIELDS.find(([code]) => message.includes(code))?.[1] ?? "save";
}

/** The field a refused save points at, by the form field's name. */
export function errorFieldFor(field: ContentTextField): ContentErrorField {
  return field === "welcome_line_1" || field === "welcome_line_2" ? "welcome" : field === "thanks_message" ? "thanks" : field;
}

/** The counter shows once a text reaches 80 % of its limit. */
export function counterShown(text: string, max: number): boolean {
  return codePoints(text) >= Math.ceil(max * 0.8);
}

/** The PUT body: the nine fields, the review address normalised. */
export function requestBody(form: DisplayContentForm): DisplayContentForm {
  return { ...form, review_url: normaliseReviewUrl(form.review_url) };
}

const orNull = (text: string): string | null => (text.trim() === "" ? null : text.trim());

/** What the preview shows: the link only once it is valid and has its caption. */
export function previewSettings(form: DisplayContentForm): CustomerDisplaySettings {
  const url = normaliseReviewUrl(form.review_url);
  const showLink = url !== "" && isReviewUrl(url) && form.review_caption.trim() !== "";
  return {
    welcomeLine1: orNull(form.welcome_line_1),
    welcomeLine2: orNull(form.welcome_line_2),
    thanksMessage: orNull(form.thanks_message),
    reviewUrl: showLink ? url : null,
    reviewCaption: showLink ? form.review_caption.trim() : null,
    offerSelfEntry: form.offer_self_entry,
    offerLanguageMenu: form.offer_language_menu,
    offerReceiptEmail: form.offer_receipt_email,
    offerReceiptQr: form.offer_receipt_qr,
  };
}
