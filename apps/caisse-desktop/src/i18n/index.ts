import i18next, { type i18n } from "i18next";
import { initReactI18next } from "react-i18next";
import { readSetting, writeSetting } from "../platform/storage";

export const LANGUAGES = ["fr", "de", "en", "es", "it", "nl", "pl", "pt"] as const;
export type Language = (typeof LANGUAGES)[number];
export const DEFAULT_LANGUAGE: Language = "fr";
const KEY = "caisse.language";

type Table = Record<string, unknown>;
// French is built into the entry bundle; the other tables load on demand.
const french = import.meta.glob<Table>("./locales/fr/*.json", { eager: true, import: "default" });
const others = import.meta.glob<Table>(["./locales/*/*.json", "!./locales/fr/*.json"], { import: "default" });

function namespaceOf(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1, -".json".length);
}

// Every namespace of any language, so a lookup in one that French lacks is
// still looked for in its own language's table instead of answering the key.
const NAMESPACES = [...new Set([...Object.keys(french), ...Object.keys(others)].map(namespaceOf))].sort();

export function isLanguage(code: unknown): code is Language {
  return typeof code === "string" && (LANGUAGES as readonly string[]).includes(code);
}

export function storedLanguage(): Language {
  const code = readSetting(KEY);
  return isLanguage(code) ? code : DEFAULT_LANGUAGE;
}

// One load per language and instance; a failed load may be tried again.
const loading = new WeakMap<i18n, Map<Language, Promise<void>>>();

function loadTables(instance: i18n, language: Language): Promise<void> {
  if (language === DEFAULT_LANGUAGE) return Promise.resolve();
  let byLanguage = loading.get(instance);
  if (!byLanguage) {
    byLanguage = new Map();
    loading.set(instance, byLanguage);
  }
  const known = byLanguage.get(language);
  if (known) return known;
  const prefix = `./locales/${language}/`;
  const load = Promise.all(
    Object.entries(others)
      .filter(([path]) => path.startsWith(prefix))
      .map(async ([path, read]) => {
        instance.addResourceBundle(language, namespaceOf(path), await read(), true, true);
      }),
  ).then(
    () => undefined,
    (error: unknown) => {
      byLanguage.delete(language);
      throw error;
    },
  );
  byLanguage.set(language, load);
  return load;
}

// Initialises the translator with the stored language's tables loaded, so the
// first render is already in that language.
export async function initI18n(language: Language = storedLanguage()): Promise<i18n> {
  const resources: Record<string, Record<string, Table>> = { fr: {} };
  for (const [path, table] of Object.entries(french)) resources.fr[namespaceOf(path)] = table;
  await i18next.use(initReactI18next).init({
    resources,
    lng: language,
    fallbackLng: DEFAULT_LANGUAGE,
    ns: NAMESPACES,
    defaultNS: "common",
    nsSeparator: ".",
    keySeparator: false,
    interpolation: { escapeValue: false, prefix: "{{", suffix: "}}" },
    returnNull: false,
    showSupportNotice: false,
  });
  loading.delete(i18next);
  await loadTables(i18next, language);
  return i18next;
}

/** Loads a language's tables, once; lookups with `lng` set to it then answer in it. */
export function ensureLanguage(language: Language): Promise<void> {
  return loadTables(i18next, language);
}

export async function changeLanguage(language: Language): Promise<void> {
  await loadTables(i18next, language);
  await i18next.changeLanguage(language);
  writeSetting(KEY, language);
}

/** Looks a key up in one language, as the receipt layouts ask. */
export type DocumentTranslator = (key: string, options: { lng: string }) => string;

/**
 * Lookups for a printed document in `language`, whose tables are loaded
 * before this answers. A lookup in another language that is not loaded, or
 * of a key that neither that language nor French holds, answers an empty
 * text, never French by accident nor the key: the layout then uses its own words.
 */
export async function documentTranslator(language: Language): Promise<DocumentTranslator> {
  await loadTables(i18next, language);
  const ready = new Set<string>([DEFAULT_LANGUAGE, language]);
  return (key, { lng }) => {
    if (!ready.has(lng)) return "";
    return i18next.exists(key, { lng }) ? i18next.t(key, { lng }) : "";
  };
}

export { i18next };
