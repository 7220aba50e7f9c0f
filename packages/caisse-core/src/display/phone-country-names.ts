import { isPhoneCountry, type PhoneCountry } from "./contact";

// A shop's legal country may be recorded as a name rather than a code
// ("Belgique", "Schweiz"). The names of the phone countries in the
// interface's eight languages, written out here because a tablet's or web
// view's engine may not name regions at all.
const NAMES: Record<PhoneCountry, readonly string[]> = {
  FR: ["France", "Frankreich", "Francia", "Frankrijk", "Francja", "França"],
  GP: ["Guadeloupe", "Guadalupe", "Guadalupa", "Gwadelupa"],
  MQ: ["Martinique", "Martinica", "Martynika"],
  GF: [
    "Guyane", "Guyane française", "Französisch-Guayana", "French Guiana", "Guayana Francesa", "Guyana Francese",
    "Frans-Guyana", "Gujana Francuska", "Guiana Francesa",
  ],
  RE: ["La Réunion", "Réunion", "Reunión", "Riunione", "Reunião"],
  YT: ["Mayotte", "Majotta"],
  BE: ["Belgique", "Belgien", "Belgium", "Bélgica", "Belgio", "België", "Belgia"],
  CH: ["Suisse", "Schweiz", "Switzerland", "Suiza", "Svizzera", "Zwitserland", "Szwajcaria", "Suíça"],
  DE: ["Allemagne", "Deutschland", "Germany", "Alemania", "Germania", "Duitsland", "Niemcy", "Alemanha"],
  ES: ["Espagne", "Spanien", "Spain", "España", "Spagna", "Spanje", "Hiszpania", "Espanha"],
  IT: ["Italie", "Italien", "Italy", "Italia", "Italië", "Włochy", "Itália"],
  LU: ["Luxembourg", "Luxemburg", "Luxemburgo", "Lussemburgo", "Luksemburg"],
  NL: ["Pays-Bas", "Niederlande", "Netherlands", "Países Bajos", "Paesi Bassi", "Nederland", "Holandia", "Países Baixos"],
  GB: [
    "Royaume-Uni", "Vereinigtes Königreich", "United Kingdom", "Reino Unido", "Regno Unito", "Verenigd Koninkrijk",
    "Wielka Brytania", "Grande-Bretagne", "Großbritannien", "Great Britain", "Gran Bretaña", "Gran Bretagna",
    "Groot-Brittannië", "Grã-Bretanha",
  ],
  PT: ["Portugal", "Portogallo", "Portugalia"],
  PL: ["Pologne", "Polen", "Poland", "Polonia", "Polska", "Polônia"],
};

// Case, accents, hyphens and spacing do not tell two names apart. "ł" has
// no decomposition, so it is folded by hand.
export function foldCountryName(text: string): string {
  return text
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .toLowerCase()
    .replace(/ł/g, "l")
    .replace(/[^\p{L}]+/gu, " ")
    .trim();
}

const BY_NAME = new Map<string, PhoneCountry>(
  (Object.entries(NAMES) as [PhoneCountry, readonly string[]][]).flatMap(([code, names]) =>
    names.map((name) => [foldCountryName(name), code] as const),
  ),
);

/** The phone country a code (any case) or a country name stands for; null when it names none of them. */
export function phoneCountryOf(value: string | null | undefined): PhoneCountry | null {
  const text = (value ?? "").trim();
  const code = text.toUpperCase();
  if (isPhoneCountry(code)) return code;
  return BY_NAME.get(foldCountryName(text)) ?? null;
}
