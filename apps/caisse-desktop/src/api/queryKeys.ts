// Key families of the server-state cache: the family, the session token, then
// the family's parameters. A new token therefore never sees another session's data.
export const QueryKeys = {
  establishment: (token: string | null) => ["establishment", token] as const,
  receiptSwitches: (token: string | null) => ["receipt-switches", token] as const,
  customerDisplaySettings: (token: string | null) => ["customer-display-settings", token] as const,
  companyIdentity: (token: string | null) => ["company-identity", token] as const,
  establishmentLegal: (token: string | null) => ["establishment-legal", token] as const,
  establishmentLocale: (token: string | null) => ["establishment-locale", token] as const,
  // Public file of the release host: no session in its key.
  releaseHistory: () => ["release-history"] as const,
} as const;
