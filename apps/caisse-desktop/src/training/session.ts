// A training session belongs to one browser tab: its record lives in the
// tab's session storage. Entering and leaving training reload the page.

export const TRAINING_SESSION_KEY = "pelzo.caisse.training";

export interface TrainingSession {
  token: string | null;
  supervisorName: string | null;
  [field: string]: unknown;
}

/** The stored training session, or null when there is none or it cannot be read. */
export function readTrainingSession(): TrainingSession | null {
  let raw: string | null;
  try {
    raw = globalThis.sessionStorage?.getItem(TRAINING_SESSION_KEY) ?? null;
  } catch {
    return null;
  }
  if (raw === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  return {
    ...record,
    token: typeof record.token === "string" ? record.token : null,
    supervisorName: typeof record.supervisorName === "string" ? record.supervisorName : null,
  };
}

export function isTrainingMode(): boolean {
  return readTrainingSession() !== null;
}
