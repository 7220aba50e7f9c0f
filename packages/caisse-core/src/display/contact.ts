import { AsYouType, getCountryCallingCode, parsePhoneNumberFromString, type CountryCode } from "libphonenumber-js";

// Contact details typed by a customer: e-mail, phone and name rules shared by
// the display and the till.

// Same format as the request schemas' e-mail check.
const EMAIL_FORMAT = /^(?:[A-Za-z0-9_'+\-]+\.)*[A-Za-z0-9_'+\-]*[A-Za-z0-9_+-]@(?:[A-Za-z0-9][A-Za-z0-9\-]*\.)+[A-Za-z]{2,}$/;

export function isValidEmail(text: string): boolean {
  return EMAIL_FORMAT.test(text.trim());
}

export const PHONE_COUNTRIES = [
  "FR", "GP", "MQ", "GF", "RE", "YT", "BE", "CH", "DE", "ES", "IT", "LU", "NL", "GB", "PT", "PL",
] as const;
export type PhoneCountry = (typeof PHONE_COUNTRIES)[number];

export function isPhoneCountry(code: unknown): code is PhoneCountry {
  return typeof code === "string" && (PHONE_COUNTRIES as readonly string[]).includes(code);
}

export function phoneCountryOr(code: unknown, fallback: PhoneCountry = "FR"): PhoneCountry {
  return isPhoneCountry(code) ? code : fallback;
}

export function phoneCallingCode(country: PhoneCountry): string {
  return getCountryCallingCode(country as CountryCode);
}

export function phoneDigitCount(text: string): number {
  return text.replace(/\D/g, "").length;
}

// As-you-type formatting; a number typed with "+" may name another country.
export function formatPhoneAsYouType(text: string, country: PhoneCountry): { text: string; country: PhoneCountry } {
  const typer = new AsYouType(country as CountryCode);
  const formatted = typer.input(text);
  const found = typer.getCountry();
  return { text: formatted, country: text.trim().startsWith("+") && isPhoneCountry(found) ? found : country };
}

const LOOKS_FRENCH = /^0[1-9](?:[\s.-]?\d){8}$/;

// The international form when the number is valid; a French number typed the
// French way stays as typed, which is what the shop reads back to the customer.
export function internationalPhone(text: string, country: PhoneCountry): string {
  const trimmed = text.trim();
  if (country === "FR" && !trimmed.startsWith("+") && LOOKS_FRENCH.test(trimmed)) return trimmed;
  const parsed = parsePhoneNumberFromString(trimmed, country as CountryCode);
  return parsed && parsed.isValid() ? parsed.formatInternational() : trimmed;
}

// A capital at the start and after white space, a hyphen or an apostrophe.
export function capitalizeName(text: string, locale?: string): string {
  let out = "";
  let upper = true;
  for (const ch of text) {
    out += upper ? ch.toLocaleUpperCase(locale) : ch;
    upper = /\s/.test(ch) || ch === "-" || ch === "'" || ch === "\u2019";
  }
  return out;
}

export function fullName(...parts: ReadonlyArray<string | null | undefined>): string {
  return parts
    .map((p) => (p ?? "").trim())
    .filter((p) => p.length > 0)
    .join(" ");
}

const REVIEW_MAX = 500;

export function isReviewUrl(text: string): boolean {
  if (!/^https:\/\/[^\s/?#]/.test(text) || /\s/.test(text)) return false;
  if ([...text].length > REVIEW_MAX) return false;
  try {
    new URL(text);
    return true;
  } catch {
    return false;
  }
}

// The shop's customer-display record as the backend stores it.
export interface CustomerDisplayRecord {
  welcome_line_1: string | null;
  welcome_line_2: string | null;
  thanks_message: string | null;
  review_url: string | null;
  review_caption: string | null;
  offer_self_entry: boolean;
  offer_language_menu: boolean;
  offer_receipt_email: boolean;
  offer_receipt_qr: boolean;
}

export type CustomerDisplayRecordError =
  | "CUSTOMER_DISPLAY_WELCOME_INVALID"
  | "CUSTOMER_DISPLAY_THANKS_INVALID"
  | "CUSTOMER_DISPLAY_REVIEW_CAPTION_INVALID"
  | "CUSTOMER_DISPLAY_REVIEW_URL_INVALID"
  | "CUSTOMER_DISPLAY_REVIEW_INCOMPLETE";

export interface CustomerDisplayRecordInput {
  welcome_line_1?: string | null;
  welcome_line_2?: string | null;
  thanks_message?: string | null;
  review_url?: string | null;
  review_caption?: string | null;
  offer_self_entry: boolean;
  offer_language_menu: boolean;
  offer_receipt_email: boolean;
  offer_receipt_qr: boolean;
}

const CONTROL = /[\u0000-\u001f\u007f]/;

// Trimmed, at most max characters, no control character; empty gives null.
function shortText(value: string | null | undefined, max: number): { ok: true; value: string | null } | { ok: false } {
  const t = (value ?? "").trim();
  if (t === "") return { ok: true, value: null };
  if ([...t].length > max || CONTROL.test(t)) return { ok: false };
  return { ok: true, value: t };
}

export function validateCustomerDisplayRecord(
  input: CustomerDisplayRecordInput,
): { ok: true; record: CustomerDisplayRecord } | { ok: false; error: CustomerDisplayRecordError } {
  const w1 = shortText(input.welcome_line_1, 60);
  const w2 = shortText(input.welcome_line_2, 60);
  if (!w1.ok || !w2.ok) return { ok: false, error: "CUSTOMER_DISPLAY_WELCOME_INVALID" };
  const thanks = shortText(input.thanks_message, 40);
  if (!thanks.ok) return { ok: false, error: "CUSTOMER_DISPLAY_THANKS_INVALID" };
  const caption = shortText(input.review_caption, 60);
  if (!caption.ok) return { ok: false, error: "CUSTOMER_DISPLAY_REVIEW_CAPTION_INVALID" };
  const url = (input.review_url ?? "").trim();
  if (url !== "" && !isReviewUrl(url)) return { ok: false, error: "CUSTOMER_DISPLAY_REVIEW_URL_INVALID" };
  const reviewUrl = url === "" ? null : url;
  if ((reviewUrl === null) !== (caption.value === null)) return { ok: false, error: "CUSTOMER_DISPLAY_REVIEW_INCOMPLETE" };
  return {
    ok: true,
    record: {
      welcome_line_1: w1.value,
      welcome_line_2: w2.value,
      thanks_message: thanks.value,
      review_url: reviewUrl,
      review_caption: caption.value,
      offer_self_entry: input.offer_self_entry,
      offer_language_menu: input.offer_language_menu,
      offer_receipt_email: input.offer_receipt_email,
      offer_receipt_qr: input.offer_receipt_qr,
    },
  };
}
