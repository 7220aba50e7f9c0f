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

export function isLanguage(code: unknown): code is Language {
  return typeof code === "string" && (LANGUAGES as readonly string[]).includes(code);
}

export function storedLanguage(): Language {
  const code = readSetting(KEY);
  return isLanguage(code) ? code : DEFAULT_LANGUAGE;
}

async function loadTables(instance: i18n, language: Language): Promise<void> {
  if (language === DEFAULT_LANGUAGE) return;
  const prefix = `./locales/${language}/`;
  await Promise.all(
    Object.entries(others)
      .filter(([path]) => path.startsWith(prefix))
      .map(async ([path, load]) => {
        instance.addResourceBundle(language, namespaceOf(path), await load(), true, true);
      }),
  );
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
    ns: Object.keys(resources.fr),
    defaultNS: "common",
    nsSeparator: ".",
    keySeparator: false,
    interpolation: { escapeValue: false, prefix: "{{", suffix: "}}" },
    returnNull: false,
    showSupportNotice: false,
  });
  await loadTables(i18next, language);
  return i18next;
}

export async function changeLanguage(language: Language): Promise<void> {
  await loadTables(i18next, language);
  await i18next.changeLanguage(language);
  writeSetting(KEY, language);
}

export { i18next };
