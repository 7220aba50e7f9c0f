import { apiJson } from "../api/client";

/** The establishment record: its names, logo and language. */
export interface Establishment {
  commercial_name: string | null;
  name: string | null;
  logo_url: string | null;
  locale: string | null;
}

const text = (v: unknown): string | null => (typeof v === "string" ? v : null);

export function establishmentFrom(body: unknown): Establishment | null {
  if (typeof body !== "object" || body === null || Array.isArray(body)) return null;
  const r = body as Record<string, unknown>;
  return { commercial_name: text(r.commercial_name), name: text(r.name), logo_url: text(r.logo_url), locale: text(r.locale) };
}

export async function fetchEstablishment(token: string | null): Promise<Establishment | null> {
  return establishmentFrom(await apiJson<unknown>("/establishments/me", { token }));
}
