import { useSyncExternalStore } from "react";
import french from "../../i18n/locales/fr/customerDisplay.json";

// The display's own copy of its texts: French is in the bundle, the other
// languages load when a customer picks them. The till's translation module
// is never loaded here.

export const DISPLAY_LANGUAGES = ["fr", "en", "de", "es", "it", "nl", "pl", "pt"] as const;
export type DisplayLanguage = (typeof DISPLAY_LANGUAGES)[number];

export const LANGUAGE_NAMES: Record<DisplayLanguage, string> = {
  fr: "Français",
  en: "English",
  de: "Deutsch",
  es: "Español",
  it: "Italiano",
  nl: "Nederlands",
  pl: "Polski",
  pt: "Português",
};

export const LANGUAGE_FLAGS: Record<DisplayLanguage, string> = {
  fr: "FR",
  en: "GB",
  de: "DE",
  es: "ES",
  it: "IT",
  nl: "NL",
  pl: "PL",
  pt: "PT",
};

export type DisplayKey = keyof typeof french;
type Table = Record<string, string>;

export function isDisplayLanguage(code: unknown): code is DisplayLanguage {
  return typeof code === "string" && (DISPLAY_LANGUAGES as readonly string[]).includes(code);
}

export function displayLanguageOf(code: unknown): DisplayLanguage {
  return isDisplayLanguage(code) ? code : "fr";
}

const loaders = import.meta.glob<Table>(["../../i18n/locales/*/customerDisplay.json", "!../../i18n/locales/fr/customerDisplay.json"], {
  import: "default",
});

const tables = new Map<DisplayLanguage, Table>([["fr", french as Table]]);
const pending = new Set<DisplayLanguage>();
const listeners = new Set<() => void>();
let version = 0;

function load(language: DisplayLanguage): void {
  if (tables.has(language) || pending.has(language)) return;
  const loader = loaders[`../../i18n/locales/${language}/customerDisplay.json`];
  if (!loader) return;
  pending.add(language);
  loader()
    .then((table) => {
      tables.set(language, table);
      version++;
      listeners.forEach((l) => l());
    })
    .catch(() => {})
    .finally(() => pending.delete(language));
}

export function isLanguageLoaded(language: DisplayLanguage): boolean {
  return tables.has(language);
}

export function loadLanguage(language: DisplayLanguage): Promise<void> {
  load(language);
  return new Promise((resolve) => {
    if (tables.has(language)) return resolve();
    const check = () => {
      if (tables.has(language) || !pending.has(language)) {
        listeners.delete(check);
        resolve();
      }
    };
    listeners.add(check);
  });
}

function interpolate(text: string, vars?: Record<string, string | number>): string {
  if (!vars) return text;
  return text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) => (name in vars ? String(vars[name]) : whole));
}

// "customerDisplay.<key>" or the bare key; French when the language's table
// is not there yet or lacks the key.
export function translate(language: DisplayLanguage, key: DisplayKey | `customerDisplay.${DisplayKey}`, vars?: Record<string, string | number>): string {
  const bare = key.startsWith("customerDisplay.") ? key.slice("customerDisplay.".length) : key;
  const table = tables.get(language);
  if (!table) load(language);
  const text = table?.[bare] ?? (french as Table)[bare] ?? bare;
  return interpolate(text, vars);
}

export type Translate = (key: DisplayKey, vars?: Record<string, string | number>) => string;

// Re-renders when a language table arrives.
export function useTranslate(language: DisplayLanguage): Translate {
  useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => version,
  );
  if (!tables.has(language)) load(language);
  return (key, vars) => translate(language, key, vars);
}
