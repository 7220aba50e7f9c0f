/** The languages a document (receipt, invoice, slip) can be printed in. */
export const DOCUMENT_LOCALES = ["fr", "en", "de", "es", "it", "nl", "pl", "pt"] as const;
export type DocumentLocale = (typeof DOCUMENT_LOCALES)[number];

export function isDocumentLocale(value: unknown): value is DocumentLocale {
  return typeof value === "string" && (DOCUMENT_LOCALES as readonly string[]).includes(value);
}

/** A text in some of the document languages. */
export type LocalisedText = Partial<Record<DocumentLocale, string>>;
