import type { DocumentLocale } from "../locale";

/** The identifiers a shop and its company are registered under. */
export interface RegistrationFields {
  registrationNumber?: string | null;
  siteNumber?: string | null;
  registryNumber?: string | null;
  registryLocality?: string | null;
  activityCode?: string | null;
}

export type RegistrationFormat = (fields: RegistrationFields, locale: DocumentLocale) => string[];

function clean(value: string | null | undefined): string {
  return typeof value === "string" ? value.trim() : "";
}

function digitsOf(value: string): string {
  return value.replace(/\D/g, "");
}

function joinPresent(parts: readonly string[], separator = " "): string {
  return parts.filter((p) => p !== "").join(separator);
}

// Company-level identifiers come first, then those of the shop itself, so that a
// company registered abroad reads naturally above the shop's own lines.
function lines(
  fields: RegistrationFields,
  make: {
    registration: (v: string) => string;
    registry: (number: string, locality: string) => string;
    site: (v: string) => string;
    activity: (v: string) => string;
  },
): string[] {
  const out: string[] = [];
  const registration = clean(fields.registrationNumber);
  const registryNumber = clean(fields.registryNumber);
  const registryLocality = clean(fields.registryLocality);
  const site = clean(fields.siteNumber);
  const activity = clean(fields.activityCode);
  if (registration) out.push(make.registration(registration));
  if (registryNumber || registryLocality) out.push(make.registry(registryNumber, registryLocality));
  if (site) out.push(make.site(site));
  if (activity) out.push(make.activity(activity));
  return out;
}

function pick<T>(table: Partial<Record<DocumentLocale, T>>, locale: DocumentLocale, fallback: DocumentLocale): T {
  return (table[locale] ?? table[fallback]) as T;
}

// ---- France: SIREN, RCS, SIRET, APE ----

export const formatFrenchRegistration: RegistrationFormat = (fields) =>
  lines(fields, {
    registration: (v) => `SIREN ${v}`,
    registry: (number, locality) => `RCS ${joinPresent([locality, number])}`,
    site: (v) => `SIRET ${v}`,
    activity: (v) => `Code APE ${v}`,
  });

/** A SIREN: nine digits whose Luhn sum is a multiple of ten. */
export function isValidSiren(text: string): boolean {
  const digits = text.replace(/\s/g, "");
  if (!/^\d{9}$/.test(digits)) return false;
  let sum = 0;
  for (let i = 0; i < 9; i += 1) {
    let d = Number(digits[8 - i]);
    if (i % 2 === 1) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
  }
  return sum % 10 === 0;
}

// ---- Belgium: enterprise number, RPM/RPR, establishment unit, NACE-BEL ----

const BELGIAN_LABELS: Partial<Record<DocumentLocale, { enterprise: string; registry: string; unit: string }>> = {
  fr: { enterprise: "N° d'entreprise", registry: "RPM", unit: "Unité d'établissement" },
  nl: { enterprise: "Ondernemingsnummer", registry: "RPR", unit: "Vestigingseenheid" },
  de: { enterprise: "Unternehmensnummer", registry: "RJP", unit: "Niederlassungseinheit" },
  en: { enterprise: "Enterprise no.", registry: "RLE", unit: "Establishment unit" },
};

function belgianNumberDigits(text: string): string | null {
  const digits = digitsOf(text.replace(/^BE/i, ""));
  if (digits.length === 9) return "0" + digits;
  return digits.length === 10 ? digits : null;
}

function formatBelgianNumber(text: string): string {
  const d = belgianNumberDigits(text);
  return d ? `${d.slice(0, 4)}.${d.slice(4, 7)}.${d.slice(7)}` : text;
}

export const formatBelgianRegistration: RegistrationFormat = (fields, locale) => {
  const l = pick(BELGIAN_LABELS, locale, "fr");
  return lines(fields, {
    registration: (v) => `${l.enterprise} ${formatBelgianNumber(v)}`,
    registry: (number, locality) => `${l.registry} ${joinPresent([locality, number])}`,
    site: (v) => `${l.unit} ${v}`,
    activity: (v) => `NACE-BEL ${v}`,
  });
};

/** A Belgian enterprise number: ten digits starting with 0 or 1, the last two 97 minus the rest modulo 97. */
export function isValidBelgianEnterpriseNumber(text: string): boolean {
  if (!/^(BE)?[\d.\s]+$/i.test(text.trim())) return false;
  const d = belgianNumberDigits(text.trim());
  if (!d || (d[0] !== "0" && d[0] !== "1")) return false;
  return 97 - (Number(d.slice(0, 8)) % 97) === Number(d.slice(8));
}

// ---- Switzerland: UID, commercial register, BUR, NOGA ----

const SWISS_LABELS: Partial<Record<DocumentLocale, { uid: string; registry: string; site: string }>> = {
  de: { uid: "UID", registry: "Handelsregister", site: "BUR-Nr." },
  fr: { uid: "IDE", registry: "Registre du commerce", site: "N° REE" },
  it: { uid: "IDI", registry: "Registro di commercio", site: "N. RIS" },
  en: { uid: "UID", registry: "Commercial register", site: "BUR no." },
};

function swissUidDigits(text: string): string | null {
  const m = /^CHE[-\s]?(\d{3})\.?(\d{3})\.?(\d{3})(\s*(MWST|TVA|IVA|VAT))?$/i.exec(text.trim());
  return m ? `${m[1]}${m[2]}${m[3]}` : null;
}

function formatSwissUid(text: string): string {
  const d = swissUidDigits(text);
  return d ? `CHE-${d.slice(0, 3)}.${d.slice(3, 6)}.${d.slice(6)}` : text;
}

export const formatSwissRegistration: RegistrationFormat = (fields, locale) => {
  const l = pick(SWISS_LABELS, locale, "de");
  return lines(fields, {
    registration: (v) => `${l.uid} ${formatSwissUid(v)}`,
    registry: (number, locality) => `${l.registry} ${joinPresent([locality, number])}`,
    site: (v) => `${l.site} ${v}`,
    activity: (v) => `NOGA ${v}`,
  });
};

/** A Swiss UID: CHE and nine digits, the last a modulo-11 check over weights 5 4 3 2 7 6 5 4. */
export function isValidSwissUid(text: string): boolean {
  const d = swissUidDigits(text);
  if (!d) return false;
  const weights = [5, 4, 3, 2, 7, 6, 5, 4];
  const sum = weights.reduce((s, w, i) => s + w * Number(d[i]), 0);
  const check = 11 - (sum % 11);
  if (check === 10) return false;
  return (check === 11 ? 0 : check) === Number(d[8]);
}

// ---- Germany: tax number or VAT id, commercial register, WZ ----

export const formatGermanRegistration: RegistrationFormat = (fields) =>
  lines(fields, {
    registration: (v) => (/^DE\s?\d{9}$/i.test(v) ? `USt-IdNr. ${v}` : `St.-Nr. ${v}`),
    registry: (number, locality) => (locality ? `Amtsgericht ${joinPresent([locality, number], ", ")}` : number),
    site: (v) => `Betriebsstätte ${v}`,
    activity: (v) => `WZ ${v}`,
  });

// ---- Austria: UID, company register (Firmenbuch), ÖNACE ----

export const formatAustrianRegistration: RegistrationFormat = (fields) =>
  lines(fields, {
    registration: (v) => `UID ${v}`,
    registry: (number, locality) => joinPresent([number ? `FN ${number}` : "", locality], ", "),
    site: (v) => `Betriebsstätte ${v}`,
    activity: (v) => `ÖNACE ${v}`,
  });

/** An Austrian UID: ATU and eight digits, the last a check over the seven others. */
export function isValidAustrianUid(text: string): boolean {
  const m = /^ATU(\d{8})$/i.exec(text.replace(/\s/g, ""));
  if (!m) return false;
  const d = (m[1] as string).split("").map(Number) as number[];
  let sum = 0;
  for (let i = 0; i < 7; i += 1) {
    const v = d[i] as number;
    if (i % 2 === 0) sum += v;
    else sum += Math.floor((2 * v) / 10) + ((2 * v) % 10);
  }
  return (10 - ((sum + 4) % 10)) % 10 === d[7];
}

// ---- Any other country ----

export const formatGenericRegistration: RegistrationFormat = (fields) =>
  lines(fields, {
    registration: (v) => `Reg. no. ${v}`,
    registry: (number, locality) => joinPresent([locality, number]),
    site: (v) => `Site no. ${v}`,
    activity: (v) => `Activity code ${v}`,
  });
