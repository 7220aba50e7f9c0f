import type { DocumentLocale, LocalisedText } from "../locale";
import type { ExemptVatTreatment } from "../vat/breakdown";
import {
  formatAustrianRegistration,
  formatBelgianRegistration,
  formatFrenchRegistration,
  formatGenericRegistration,
  formatGermanRegistration,
  formatSwissRegistration,
  isValidAustrianUid,
  isValidBelgianEnterpriseNumber,
  isValidSiren,
  isValidSwissUid,
  type RegistrationFields,
} from "./registration";

export type TrainingRule =
  | { mode: "allowed"; marking: readonly string[] }
  | { mode: "forbidden" }
  | { mode: "disabled" };

export interface VatRegime {
  id: string;
  label: string;
}

export interface LegalProfile {
  /** ISO 3166 country code; empty for the generic profile. */
  code: string;
  /** Official languages among the document languages; the first is the default. */
  officialLocales: readonly DocumentLocale[];
  defaults: { timezone: string; currency: string };
  training: TrainingRule;
  vat: {
    /** The two rates the sample receipt shows. */
    previewRates: readonly [number, number];
    regimes: readonly VatRegime[];
  };
  registration: {
    format: (fields: RegistrationFields, locale: DocumentLocale) => string[];
    validateRegistrationNumber?: (text: string) => boolean;
  };
  /** Country-specific mentions; the shared ones (margin scheme, exemptions) live with `documentMentions`. */
  mentions: {
    /** The mention a VAT regime requires on every document, by regime id. */
    regimes: Readonly<Record<string, LocalisedText>>;
    /** Exemption mentions with the country's own legal references. */
    treatments: Readonly<Partial<Record<ExemptVatTreatment, LocalisedText>>>;
  };
}

const FRANCE: LegalProfile = {
  code: "FR",
  officialLocales: ["fr"],
  defaults: { timezone: "Europe/Paris", currency: "EUR" },
  training: { mode: "allowed", marking: ["SIMULATION", "FACTICE"] },
  vat: {
    previewRates: [20, 5.5],
    regimes: [
      { id: "real_normal", label: "Régime réel normal" },
      { id: "real_simplified", label: "Régime réel simplifié" },
      { id: "franchise", label: "Franchise en base de TVA" },
    ],
  },
  registration: { format: formatFrenchRegistration, validateRegistrationNumber: isValidSiren },
  mentions: {
    regimes: { franchise: { fr: "TVA non applicable, art. 293 B du CGI" } },
    treatments: {
      export: { fr: "Exonération de TVA, art. 262 I du CGI" },
      intra_community: { fr: "Exonération de TVA, art. 262 ter I du CGI" },
      reverse_charge: { fr: "Autoliquidation" },
      exempt_operation: { fr: "Exonération de TVA, art. 261 du CGI" },
    },
  },
};

const BELGIUM: LegalProfile = {
  code: "BE",
  officialLocales: ["fr", "nl", "de"],
  defaults: { timezone: "Europe/Brussels", currency: "EUR" },
  training: { mode: "allowed", marking: ["SIMULATION", "TRAINING"] },
  vat: {
    previewRates: [21, 6],
    regimes: [
      { id: "standard", label: "Assujetti ordinaire" },
      { id: "franchise", label: "Régime de la franchise des petites entreprises" },
    ],
  },
  registration: { format: formatBelgianRegistration, validateRegistrationNumber: isValidBelgianEnterpriseNumber },
  mentions: {
    regimes: {
      franchise: {
        fr: "Régime particulier de franchise des petites entreprises",
        nl: "Bijzondere vrijstellingsregeling kleine ondernemingen",
        de: "Sonderregelung für Kleinunternehmen",
      },
    },
    treatments: {},
  },
};

const SWITZERLAND: LegalProfile = {
  code: "CH",
  officialLocales: ["de", "fr", "it"],
  defaults: { timezone: "Europe/Zurich", currency: "CHF" },
  training: { mode: "allowed", marking: ["SIMULATION", "TRAINING"] },
  vat: {
    previewRates: [8.1, 2.6],
    regimes: [
      { id: "effective", label: "Effektive Abrechnungsmethode" },
      { id: "net_tax_rate", label: "Saldosteuersatzmethode" },
      { id: "not_liable", label: "Nicht mehrwertsteuerpflichtig" },
    ],
  },
  registration: { format: formatSwissRegistration, validateRegistrationNumber: isValidSwissUid },
  mentions: { regimes: {}, treatments: {} },
};

const GERMANY: LegalProfile = {
  code: "DE",
  officialLocales: ["de"],
  defaults: { timezone: "Europe/Berlin", currency: "EUR" },
  training: { mode: "allowed", marking: ["Trainingsbuchung"] },
  vat: {
    previewRates: [19, 7],
    regimes: [
      { id: "standard", label: "Regelbesteuerung" },
      { id: "small_business", label: "Kleinunternehmerregelung (§ 19 UStG)" },
    ],
  },
  registration: { format: formatGermanRegistration },
  mentions: {
    regimes: { small_business: { de: "Gemäß § 19 UStG wird keine Umsatzsteuer berechnet." } },
    treatments: {},
  },
};

const AUSTRIA: LegalProfile = {
  code: "AT",
  officialLocales: ["de"],
  defaults: { timezone: "Europe/Vienna", currency: "EUR" },
  training: { mode: "allowed", marking: ["Trainingsbuchung"] },
  vat: {
    previewRates: [20, 10],
    regimes: [
      { id: "standard", label: "Regelbesteuerung" },
      { id: "small_business", label: "Kleinunternehmerregelung" },
    ],
  },
  registration: { format: formatAustrianRegistration, validateRegistrationNumber: isValidAustrianUid },
  mentions: {
    regimes: {
      small_business: { de: "Umsatzsteuerfrei aufgrund der Kleinunternehmerregelung gemäß § 6 Abs. 1 Z 27 UStG" },
    },
    treatments: {},
  },
};

/** The profile of a country without fiscal rules of its own in the till. */
export const GENERIC_PROFILE: LegalProfile = {
  code: "",
  officialLocales: ["en"],
  defaults: { timezone: "UTC", currency: "EUR" },
  training: { mode: "allowed", marking: ["SIMULATION"] },
  vat: { previewRates: [20, 10], regimes: [{ id: "standard", label: "Standard" }] },
  registration: { format: formatGenericRegistration },
  mentions: { regimes: {}, treatments: {} },
};

export const FRENCH_PROFILE: LegalProfile = FRANCE;

const PROFILES: Readonly<Record<string, LegalProfile>> = {
  FR: FRANCE,
  BE: BELGIUM,
  CH: SWITZERLAND,
  DE: GERMANY,
  AT: AUSTRIA,
};

// The overseas departments and collectivities follow French fiscal law, but a
// receipt printed there must show local time when the shop set no time zone.
const FRENCH_OVERSEAS_TIMEZONES: Readonly<Record<string, string>> = {
  GP: "America/Guadeloupe",
  MQ: "America/Martinique",
  GF: "America/Cayenne",
  RE: "Indian/Reunion",
  YT: "Indian/Mayotte",
  PM: "America/Miquelon",
  BL: "America/St_Barthelemy",
  MF: "America/Marigot",
};

const overseasProfiles = new Map<string, LegalProfile>();

function frenchOverseasProfile(code: string, timezone: string): LegalProfile {
  let profile = overseasProfiles.get(code);
  if (!profile) {
    profile = { ...FRANCE, defaults: { ...FRANCE.defaults, timezone } };
    overseasProfiles.set(code, profile);
  }
  return profile;
}

/** The legal profile of a country code: overseas French territories get the French one, anything unknown the generic one. */
export function legalProfileFor(countryCode: string | null | undefined): LegalProfile {
  const code = typeof countryCode === "string" ? countryCode.trim().toUpperCase() : "";
  const known = PROFILES[code];
  if (known) return known;
  const overseas = FRENCH_OVERSEAS_TIMEZONES[code];
  if (overseas) return frenchOverseasProfile(code, overseas);
  return GENERIC_PROFILE;
}

/** Like `legalProfileFor`, but a missing or blank code means France. */
export function legalProfileOrFrance(countryCode: string | null | undefined): LegalProfile {
  if (typeof countryCode !== "string" || countryCode.trim() === "") return FRANCE;
  return legalProfileFor(countryCode);
}

/** A profile given as itself or by its country code (none meaning France). */
export type ProfileRef = LegalProfile | string | null | undefined;

function resolve(ref: ProfileRef): LegalProfile {
  return typeof ref === "object" && ref !== null ? ref : legalProfileOrFrance(ref);
}

export function defaultCurrencyFor(profile: ProfileRef): string {
  return resolve(profile).defaults.currency;
}

/** The profile's registration-number check; true when the profile has none. */
export function isRegistrationNumberValid(profile: ProfileRef, text: string): boolean {
  const validate = resolve(profile).registration.validateRegistrationNumber;
  return validate ? validate(text) : true;
}

export function vatRegimeChoices(profile: ProfileRef): VatRegime[] {
  return resolve(profile).vat.regimes.map((r) => ({ id: r.id, label: r.label }));
}

/** Two profiles are the same when they stand for the same country's rules. */
export function sameProfile(a: LegalProfile, b: LegalProfile): boolean {
  return a.code === b.code;
}
