import type { CompanyIdentity, DocumentSettings, EstablishmentLegal } from "@pelzo/caisse-core";
import { apiJson } from "../api/client";

// Readers of the shop records that receipts are built from. Each rejects when
// the read fails, so the cache never keeps a failure as if it were data;
// callers that print count a failed read as no record.

export type { CompanyIdentity, EstablishmentLegal };

export interface DocumentSettingsRecord extends DocumentSettings {
  locale: string | null;
  timezone: string | null;
  timezone_locked: boolean;
}

export interface ReceiptSwitches {
  /** Print the operator's first name; off unless the shop turned it on. */
  receipt_show_operator: boolean;
  /** Print the logo; on unless the shop turned it off. */
  receipt_show_logo: boolean;
}

type Fields<K extends string> = { [P in K]: string | null };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// Keeps the named text fields only, so a layout never meets a number or an
// object where it expects text.
function texts<K extends string>(value: Record<string, unknown>, keys: readonly K[]): Fields<K> {
  const out = {} as Fields<K>;
  for (const key of keys) {
    const v = value[key];
    out[key] = typeof v === "string" ? v : null;
  }
  return out;
}

const COMPANY_FIELDS = [
  "legal_name",
  "legal_form",
  "vat_regime",
  "registration_number",
  "registry_number",
  "registry_locality",
  "legal_country_code",
] as const;

const ESTABLISHMENT_FIELDS = [
  "commercial_name",
  "legal_country_code",
  "registration_number",
  "activity_code",
  "website",
  "address_line1",
  "address_line2",
  "postal_code",
  "city",
  "country",
  "contact_phone",
  "logo_url",
  "receipt_footer",
] as const;

export async function fetchCompanyIdentity(token: string | null): Promise<CompanyIdentity | null> {
  const body = await apiJson<unknown>("/company", { token });
  return isRecord(body) ? texts(body, COMPANY_FIELDS) : null;
}

export function establishmentLegalFrom(body: unknown): EstablishmentLegal | null {
  return isRecord(body) ? texts(body, ESTABLISHMENT_FIELDS) : null;
}

export async function fetchEstablishmentLegal(token: string | null): Promise<EstablishmentLegal | null> {
  return establishmentLegalFrom(await apiJson<unknown>("/establishments/me/legal", { token }));
}

export async function fetchDocumentSettings(token: string | null): Promise<DocumentSettingsRecord | null> {
  const body = await apiJson<unknown>("/establishments/me/locale", { token });
  if (!isRecord(body)) return null;
  return { ...texts(body, ["locale", "timezone"] as const), timezone_locked: body.timezone_locked === true };
}

export async function fetchReceiptSwitches(token: string | null): Promise<ReceiptSwitches | null> {
  return receiptSwitchesFrom(await apiJson<unknown>("/establishments/me/receipt", { token }));
}

export function receiptSwitchesFrom(body: unknown): ReceiptSwitches | null {
  if (!isRecord(body)) return null;
  return {
    receipt_show_operator: body.receipt_show_operator === true,
    receipt_show_logo: body.receipt_show_logo !== false,
  };
}
