import type { ReactNode } from "react";
import { vi } from "vitest";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";

// A backend stand-in for the hook tests: answers by path, counts the calls.
export function shopBackend(records: Record<string, unknown>) {
  return vi.fn<typeof fetch>(async (input) => {
    const path = new URL(String(input)).pathname;
    if (!(path in records)) return new Response(JSON.stringify({ message: "NOT_FOUND" }), { status: 404 });
    const body = records[path];
    return body instanceof Response ? body.clone() : new Response(JSON.stringify(body), { status: 200 });
  });
}

export function withQueryClient() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  return { client, wrapper };
}

export const COMPANY = { legal_name: "Lou SAS", legal_form: "SAS", registration_number: "12345678900011", legal_country_code: "FR" };
export const ESTABLISHMENT = {
  commercial_name: "Chez Lou",
  legal_country_code: "FR",
  address_line1: "3 rue des Lilas",
  postal_code: "69001",
  city: "Lyon",
  contact_phone: "04 78 00 00 00",
};
export const LOCALE = { locale: "fr", timezone: "Europe/Paris", timezone_locked: false };
