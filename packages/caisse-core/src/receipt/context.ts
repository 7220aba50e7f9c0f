import { DOCUMENT_LABELS, type DocumentLabels } from "../labels/document-labels";
import { legalProfileFor, type LegalProfile } from "../legal/profiles";
import { isDocumentLocale, type DocumentLocale } from "../locale";
import { formatAmount, formatAmountPlain, formatPercent } from "../money/format";
import { ENGLISH_REGIONS } from "../money/notation";

export interface TrainingMarking {
  marking: readonly string[];
  supervisorLine: string;
}

/** What a layout knows about the shop and the language, built once per receipt. */
export interface ReceiptContext {
  pack: LegalProfile;
  countryCode: string;
  legalCountryCode: string;
  locale: DocumentLocale;
  tag: string;
  currency: string;
  timezone: string;
  common: DocumentLabels;
  /** Present only during a training session. */
  training?: TrainingMarking;
}

export interface ReceiptContextSource {
  legal_country_code?: string | null;
  document_locale?: string | null;
  currency?: string | null;
  timezone?: string | null;
}

function isUsableTimeZone(zone: string): boolean {
  try {
    new Intl.DateTimeFormat("en", { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

function languageTag(locale: DocumentLocale, profile: LegalProfile): string {
  if (profile.code === "") return locale === "en" ? "en-GB" : locale;
  const tag = `${locale}-${profile.code}`;
  if (locale === "en") return ENGLISH_REGIONS.has(profile.code) ? tag : "en-GB";
  return tag;
}

export function receiptContext(source: ReceiptContextSource): ReceiptContext {
  const pack = legalProfileFor(source.legal_country_code);
  const locale: DocumentLocale = isDocumentLocale(source.document_locale)
    ? source.document_locale
    : (pack.officialLocales[0] ?? "fr");
  const shopCountry = typeof source.legal_country_code === "string" ? source.legal_country_code.trim() : "";
  // A time zone the platform does not know would make every date helper throw;
  // the profile's zone is the better guess.
  const zone = typeof source.timezone === "string" ? source.timezone.trim() : "";
  const currency = typeof source.currency === "string" ? source.currency.trim().toUpperCase() : "";
  return {
    pack,
    countryCode: pack.code,
    legalCountryCode: shopCountry !== "" ? shopCountry.toUpperCase() : pack.code,
    locale,
    tag: languageTag(locale, pack),
    currency: currency !== "" ? currency : pack.defaults.currency,
    timezone: zone !== "" && isUsableTimeZone(zone) ? zone : pack.defaults.timezone,
    common: DOCUMENT_LABELS[locale],
  };
}

export function formatReceiptMoney(ctx: ReceiptContext, cents: number): string {
  return formatAmount(cents, ctx.currency, ctx.tag);
}

export function formatReceiptAmount(ctx: ReceiptContext, cents: number): string {
  return formatAmountPlain(cents, ctx.currency, ctx.tag);
}

export function formatReceiptPercent(ctx: ReceiptContext, percent: number): string {
  return formatPercent(percent, ctx.tag);
}

/** A moment: a Date, milliseconds since the epoch, or an ISO 8601 text. */
export type Instant = Date | number | string;

function toDate(instant: Instant): Date {
  return instant instanceof Date ? instant : new Date(instant);
}

// Only the calendar fields come from the platform (they depend on the time
// zone rules alone); the written form is ours, so every engine prints the same.
function dateFields(ctx: ReceiptContext, instant: Instant): Record<"day" | "month" | "year" | "hour" | "minute", string> {
  const options: Intl.DateTimeFormatOptions = {
    day: "2-digit",
    month: "2-digit",
    year: "numeric",
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
  };
  let format: Intl.DateTimeFormat;
  try {
    format = new Intl.DateTimeFormat("en-US", { ...options, timeZone: ctx.timezone });
  } catch {
    // A context built by hand may carry a zone the platform does not know.
    format = new Intl.DateTimeFormat("en-US", { ...options, timeZone: "UTC" });
  }
  const fields = { day: "", month: "", year: "", hour: "", minute: "" };
  for (const part of format.formatToParts(toDate(instant))) {
    if (part.type in fields) fields[part.type as keyof typeof fields] = part.value;
  }
  // Some engines write midnight as 24 even in a 23-hour cycle.
  if (fields.hour === "24") fields.hour = "00";
  return {
    day: fields.day.padStart(2, "0"),
    month: fields.month.padStart(2, "0"),
    year: fields.year.padStart(4, "0"),
    hour: fields.hour.padStart(2, "0"),
    minute: fields.minute.padStart(2, "0"),
  };
}

function dateSeparator(tag: string): string {
  const [language = "", region = ""] = tag.split("-");
  if (region === "CH" && language !== "es" && language !== "pt") return ".";
  if (language === "de" || language === "pl") return ".";
  if (language === "nl" && region !== "BE") return "-";
  return "/";
}

/** Day, month and year of the instant in the shop's time zone (French: 21/03/2025). */
export function formatReceiptDate(ctx: ReceiptContext, instant: Instant): string {
  const f = dateFields(ctx, instant);
  const sep = dateSeparator(ctx.tag);
  return `${f.day}${sep}${f.month}${sep}${f.year}`;
}

/** Hour and minute of the instant in the shop's time zone (French: 14:05). */
export function formatReceiptTime(ctx: ReceiptContext, instant: Instant): string {
  const f = dateFields(ctx, instant);
  return `${f.hour}:${f.minute}`;
}
