import { documentMentions, type DocumentKind } from "../legal/mentions";
import { legalProfileFor, legalProfileOrFrance, sameProfile } from "../legal/profiles";
import type { RegistrationFields } from "../legal/registration";
import { isDocumentLocale, type DocumentLocale } from "../locale";
import type { VatTreatment } from "../vat/breakdown";
import type { ReceiptContext } from "./context";

/** The shop's legal identity as the receipt sections read it. */
export interface ShopLegal {
  commercial_name: string | null;
  establishment_name: string | null;
  company_legal_name: string | null;
  company_legal_form: string | null;
  company_legal_country_code: string | null;
  company_registration_number: string | null;
  company_registry_number: string | null;
  company_registry_locality: string | null;
  company_vat_regime: string | null;
  legal_country_code: string | null;
  registration_number: string | null;
  activity_code: string | null;
  address_line1: string | null;
  address_line2: string | null;
  postal_code: string | null;
  city: string | null;
  country: string | null;
  website: string | null;
  document_locale: string | null;
  receipt_footer: string | null;
  operator_first_name: string | null;
}

export interface LegalLines {
  header: string | null;
  mentions: string[];
}

export interface LegalLinesOptions {
  margin_scheme?: boolean;
  kind?: DocumentKind;
  treatment?: VatTreatment;
}

function filled(value: string | null | undefined): string {
  return typeof value === "string" ? value.trim() : "";
}

/** The name printed at the top: trading name, else the second name, else the company's legal name. */
export function shopDisplayName(legal: ShopLegal): string | null {
  for (const name of [legal.commercial_name, legal.establishment_name, legal.company_legal_name]) {
    const n = filled(name);
    if (n !== "") return n;
  }
  return null;
}

const squash = (text: string): string => text.toLowerCase().replace(/[.\s]/g, "");

/** The legal form to print after the company name, or null when the name already ends with it. */
export function legalFormSuffix(legalName: string | null | undefined, legalForm: string | null | undefined): string | null {
  const form = filled(legalForm);
  if (form === "") return null;
  const words = filled(legalName).split(/\s+/).filter((w) => w !== "");
  const formWords = form.split(/\s+/).length;
  const target = squash(form);
  // The whole name is never compared: a one-word name equal to its form still gets it.
  const longest = Math.min(words.length - 1, formWords + 2);
  for (let k = 1; k <= longest; k += 1) {
    if (squash(words.slice(-k).join(" ")) === target) return null;
  }
  return form;
}

/**
 * The registration lines of a shop and its company. When the company is
 * registered under another country's rules, its own identifiers follow that
 * country's format and the shop's site identifiers follow the shop's.
 */
export function registrationLines(
  shopCountry: string | null | undefined,
  companyCountry: string | null | undefined,
  fields: RegistrationFields,
  locale: string | null | undefined,
): string[] {
  const shop = legalProfileFor(shopCountry);
  const company = filled(companyCountry) !== "" ? legalProfileOrFrance(companyCountry) : shop;
  const lang: DocumentLocale = isDocumentLocale(locale) ? locale : (shop.officialLocales[0] ?? "fr");
  if (sameProfile(shop, company)) return shop.registration.format(fields, lang);
  return [
    ...company.registration.format({ ...fields, siteNumber: null, activityCode: null }, lang),
    ...shop.registration.format({ ...fields, registrationNumber: null, registryNumber: null, registryLocality: null }, lang),
  ];
}

/** The header and the legal mention lines of a shop's documents. */
export function shopLegalLines(legal: ShopLegal, options: LegalLinesOptions = {}): LegalLines {
  const mentions: string[] = [];
  const push = (text: string): void => {
    if (text.trim() !== "") mentions.push(text);
  };

  const legalName = filled(legal.company_legal_name);
  if (legalName !== "") {
    const form = legalFormSuffix(legalName, legal.company_legal_form);
    push(form ? `${legalName} - ${form}` : legalName);
  }
  for (const line of registrationLines(
    legal.legal_country_code,
    legal.company_legal_country_code,
    {
      registrationNumber: legal.company_registration_number,
      siteNumber: legal.registration_number,
      registryNumber: legal.company_registry_number,
      registryLocality: legal.company_registry_locality,
      activityCode: legal.activity_code,
    },
    legal.document_locale,
  )) {
    push(line);
  }
  push(filled(legal.address_line1));
  push(filled(legal.address_line2));
  const place = [filled(legal.postal_code), filled(legal.city)].filter((p) => p !== "").join(" ");
  if (place !== "") {
    const country = filled(legal.country);
    push(country !== "" ? `${place}, ${country}` : place);
  }
  push(filled(legal.website));
  for (const line of documentMentions({
    countryCode: legal.legal_country_code,
    vatRegime: legal.company_vat_regime,
    locale: legal.document_locale,
    kind: options.kind ?? "receipt",
    hasMarginLine: options.margin_scheme === true,
    treatment: options.treatment ?? "standard",
  })) {
    push(line);
  }
  push(filled(legal.receipt_footer));
  return { header: shopDisplayName(legal), mentions };
}

/** Header and mentions of a document, from the shop's legal record or, without one, from the context alone. */
export function legalBlock(
  ctx: ReceiptContext,
  legal: ShopLegal | null,
  marginScheme = false,
  kind: DocumentKind = "receipt",
  treatment: VatTreatment = "standard",
): LegalLines {
  if (legal) return shopLegalLines(legal, { margin_scheme: marginScheme, kind, treatment });
  return {
    header: null,
    mentions: documentMentions({
      countryCode: ctx.legalCountryCode,
      vatRegime: null,
      locale: ctx.locale,
      kind,
      hasMarginLine: marginScheme,
      treatment,
    }),
  };
}
