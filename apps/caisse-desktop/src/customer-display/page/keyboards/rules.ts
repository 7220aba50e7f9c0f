import type { DisplayLanguage } from "../i18n";

// The page's own keyboards: no system keyboard ever opens on the display.

export const NAME_MAX = 60;
export const EMAIL_MAX = 254;
export const PHONE_MAX_DIGITS = 15;

const AZERTY = ["azertyuiop", "qsdfghjklm", "wxcvbn"];
const QWERTZ = ["qwertzuiop", "asdfghjkl", "yxcvbnm"];
const QWERTY = ["qwertyuiop", "asdfghjkl", "zxcvbnm"];

export function letterRows(language: DisplayLanguage): string[] {
  return language === "fr" ? AZERTY : language === "de" ? QWERTZ : QWERTY;
}

const ACCENTS: Partial<Record<DisplayLanguage, string>> = {
  fr: "éèêàçâôïëîûœ",
  de: "äöüß",
  es: "áéíóúñü",
  it: "àèéìòù",
  nl: "éëïóü",
  pl: "ąćęłńóśźż",
  pt: "áâãàçéêíóôõú",
};

export function accentedLetters(language: DisplayLanguage): string[] {
  return [...(ACCENTS[language] ?? ACCENTS.fr!)];
}

// Rows of the name keyboard's letter part: apostrophe and hyphen go where the
// layout leaves room.
export function nameKeyRows(language: DisplayLanguage): { second: string[]; third: string[] } {
  const [, second, third] = letterRows(language).map((r) => [...r]);
  return second!.length === 9
    ? { second: [...second!, "'"], third: [...third!, "-"] }
    : { second: second!, third: [...third!, "'", "-"] };
}

export function emailKeyRows(language: DisplayLanguage): string[][] {
  const [first, second, third] = letterRows(language).map((r) => [...r]);
  const withAt = second!.length === 9;
  return [first!, withAt ? [...second!, "@"] : second!, [...third!, ...(withAt ? [] : ["@"]), ".", "-", "_"]];
}

// Capital for the next key: at the start and after a space, apostrophe or
// hyphen, unless the customer flipped the shift key for this one key.
export function autoShift(text: string): boolean {
  return text === "" || /[\s'\u2019-]$/.test(text);
}

export function shiftActive(text: string, manual: boolean | null): boolean {
  return manual ?? autoShift(text);
}

function upper(letter: string, language: DisplayLanguage): string {
  if (letter === "ß") return letter;
  return letter.toLocaleUpperCase(language);
}

export function typeNameKey(text: string, key: string, shift: boolean, language: DisplayLanguage): string {
  if ([...text].length >= NAME_MAX) return text;
  if (key === " ") return text === "" || text.endsWith(" ") ? text : text + " ";
  return text + (shift ? upper(key, language) : key);
}

// Removes the last code point, never half of one.
export function eraseLast(text: string): string {
  const chars = [...text];
  chars.pop();
  return chars.join("");
}

export function typeEmailKey(text: string, key: string): string {
  if ([...text].length >= EMAIL_MAX) return text;
  if (key === "@" && text.includes("@")) return text;
  return text + key;
}

// A provider key replaces what follows the "@", and needs a name before it.
export function typeEmailProvider(text: string, provider: string): string {
  const at = text.indexOf("@");
  const local = at < 0 ? text : text.slice(0, at);
  if (local === "") return text;
  const next = local + provider;
  return [...next].length > EMAIL_MAX ? text : next;
}

export const EMAIL_PROVIDERS: Partial<Record<DisplayLanguage, string[]>> & { default: string[] } = {
  default: ["@gmail.com", "@outlook.com", "@hotmail.com", "@yahoo.com", "@icloud.com", "@live.com"],
  fr: ["@gmail.com", "@orange.fr", "@hotmail.fr", "@free.fr", "@outlook.fr", "@laposte.net"],
  de: ["@gmail.com", "@web.de", "@gmx.de", "@t-online.de", "@outlook.de", "@yahoo.de"],
  nl: ["@gmail.com", "@hotmail.com", "@outlook.com", "@ziggo.nl", "@kpnmail.nl", "@live.nl"],
  pl: ["@gmail.com", "@wp.pl", "@o2.pl", "@onet.pl", "@interia.pl", "@outlook.com"],
  it: ["@gmail.com", "@libero.it", "@hotmail.it", "@yahoo.it", "@virgilio.it", "@outlook.it"],
  es: ["@gmail.com", "@hotmail.com", "@outlook.es", "@yahoo.es", "@icloud.com", "@telefonica.net"],
  pt: ["@gmail.com", "@sapo.pt", "@hotmail.com", "@outlook.pt", "@live.com.pt", "@icloud.com"],
};

export function emailProviders(language: DisplayLanguage): string[] {
  return EMAIL_PROVIDERS[language] ?? EMAIL_PROVIDERS.default;
}

// What a physical key does on the e-mail field; null leaves it to the browser.
export function emailPhysicalKey(text: string, e: { key: string; ctrlKey: boolean; metaKey: boolean; altKey: boolean }): string | null {
  if (e.ctrlKey || e.metaKey || e.altKey) return null;
  if (e.key === "Backspace") return eraseLast(text);
  if (e.key.length === 1 && /^[a-z0-9@._+-]$/.test(e.key.toLowerCase())) return typeEmailKey(text, e.key.toLowerCase());
  return null;
}

// A physical key on a name field: letters, apostrophe, space and hyphen.
export function isNameCharacter(key: string): boolean {
  return [...key].length === 1 && /^[\p{L}' \-\u2019]$/u.test(key);
}

export function addPhoneDigit(text: string, digit: string): string | null {
  if (!/^[0-9]$/.test(digit)) return null;
  return text.replace(/\D/g, "").length >= PHONE_MAX_DIGITS ? null : text + digit;
}

// Erase drops the last digit, with the separators typed after it.
export function erasePhoneDigit(text: string): string {
  const digits = text.replace(/[^0-9+]/g, "");
  return digits.slice(0, -1);
}
