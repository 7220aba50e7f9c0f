import { isDocumentLocale, type DocumentLocale, type LocalisedText } from "../locale";
import type { ExemptVatTreatment, VatTreatment } from "../vat/breakdown";
import { legalProfileFor, type LegalProfile } from "./profiles";

export type DocumentKind = "receipt" | "credit_note" | "invoice" | "quote";

export interface DocumentMentionsRequest {
  countryCode?: string | null;
  vatRegime?: string | null;
  locale?: string | null;
  kind?: DocumentKind;
  hasMarginLine?: boolean;
  treatment?: VatTreatment | null;
}

// The margin-scheme wording of the EU VAT directive (art. 226(14)) in each language.
const MARGIN_MENTION: Record<DocumentLocale, string> = {
  fr: "Régime particulier — Biens d'occasion",
  en: "Margin scheme — Second-hand goods",
  de: "Gebrauchtgegenstände/Sonderregelung",
  es: "Régimen especial — Bienes de ocasión",
  it: "Regime del margine — Beni usati",
  nl: "Bijzondere regeling — Gebruikte goederen",
  pl: "Procedura marży — Towary używane",
  pt: "Regime da margem de lucro — Bens em segunda mão",
};

// Exemption wordings for countries whose profile has no references of its own.
const EXEMPTION_MENTIONS: Record<ExemptVatTreatment, Record<DocumentLocale, string>> = {
  export: {
    fr: "Exonération de TVA : exportation",
    en: "VAT exempt: export",
    de: "Steuerfreie Ausfuhrlieferung",
    es: "Exento de IVA: exportación",
    it: "Non imponibile IVA: esportazione",
    nl: "Vrijgesteld van btw: uitvoer",
    pl: "Eksport towarów",
    pt: "Isento de IVA: exportação",
  },
  intra_community: {
    fr: "Exonération de TVA : livraison intracommunautaire",
    en: "VAT exempt: intra-Community supply",
    de: "Steuerfreie innergemeinschaftliche Lieferung",
    es: "Exento de IVA: entrega intracomunitaria",
    it: "Non imponibile IVA: cessione intracomunitaria",
    nl: "Vrijgesteld van btw: intracommunautaire levering",
    pl: "Wewnątrzwspólnotowa dostawa towarów",
    pt: "Isento de IVA: transmissão intracomunitária",
  },
  reverse_charge: {
    fr: "Autoliquidation",
    en: "Reverse charge",
    de: "Steuerschuldnerschaft des Leistungsempfängers",
    es: "Inversión del sujeto pasivo",
    it: "Inversione contabile",
    nl: "Btw verlegd",
    pl: "Odwrotne obciążenie",
    pt: "Autoliquidação",
  },
  exempt_operation: {
    fr: "Opération exonérée de TVA",
    en: "VAT-exempt supply",
    de: "Steuerfreier Umsatz",
    es: "Operación exenta de IVA",
    it: "Operazione esente IVA",
    nl: "Vrijgestelde handeling",
    pl: "Zwolnione z VAT",
    pt: "Operação isenta de IVA",
  },
};

// A country's own text, in the document language when the country has it,
// else in the country's first official language.
function localised(text: LocalisedText | undefined, locale: DocumentLocale, profile: LegalProfile): string | null {
  if (!text) return null;
  const own = text[locale];
  if (own) return own;
  for (const l of profile.officialLocales) {
    const t = text[l];
    if (t) return t;
  }
  return Object.values(text).find((t) => typeof t === "string" && t !== "") ?? null;
}

function isExemptTreatment(t: unknown): t is ExemptVatTreatment {
  return typeof t === "string" && Object.prototype.hasOwnProperty.call(EXEMPTION_MENTIONS, t);
}

/**
 * The legal mention lines a document must carry for its country, VAT regime and
 * VAT treatment. None of the current profiles words a mention differently per
 * kind of document, so `kind` only documents the request.
 */
export function documentMentions(request: DocumentMentionsRequest): string[] {
  const profile = legalProfileFor(request.countryCode);
  const locale: DocumentLocale = isDocumentLocale(request.locale)
    ? request.locale
    : (profile.officialLocales[0] ?? "fr");
  const out: string[] = [];

  const regime = typeof request.vatRegime === "string" ? request.vatRegime.trim() : "";
  if (regime) {
    const text = localised(profile.mentions.regimes[regime], locale, profile);
    if (text) out.push(text);
  }

  const treatment = request.treatment;
  if (isExemptTreatment(treatment)) {
    const own = localised(profile.mentions.treatments[treatment], locale, profile);
    out.push(own ?? EXEMPTION_MENTIONS[treatment][locale]);
  }

  if (request.hasMarginLine === true) out.push(MARGIN_MENTION[locale]);
  return out;
}
