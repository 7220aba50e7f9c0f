import { isDisplayKey } from "./key";

export const PAIRING_CODE_LENGTH = 6;

export type PairingAnswer = { kind: "key"; key: string } | { kind: "invalid" } | { kind: "unreachable" };

// Trades the till's six-digit code for its display key.
export async function requestPairing(code: string, origin = ""): Promise<PairingAnswer> {
  let response: Response;
  try {
    response = await fetch(`${origin}/pair`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ code }),
      cache: "no-store",
    });
  } catch {
    return { kind: "unreachable" };
  }
  if (response.status === 403) return { kind: "invalid" };
  if (!response.ok) return { kind: "unreachable" };
  try {
    const body: unknown = await response.json();
    const secret = typeof body === "object" && body !== null ? (body as { secret?: unknown }).secret : undefined;
    return isDisplayKey(secret) ? { kind: "key", key: secret } : { kind: "unreachable" };
  } catch {
    return { kind: "unreachable" };
  }
}

export interface CodeEntry {
  digits: string;
  error: "invalid" | "unreachable" | null;
}

export type CodeAction = { kind: "digit"; digit: string } | { kind: "erase" } | { kind: "failed"; error: "invalid" | "unreachable" };

export function codeEntryReducer(state: CodeEntry, action: CodeAction): CodeEntry {
  switch (action.kind) {
    case "digit":
      return { error: null, digits: state.digits.length < PAIRING_CODE_LENGTH ? state.digits + action.digit : state.digits };
    case "erase":
      return { error: null, digits: state.digits.slice(0, -1) };
    case "failed":
      return { error: action.error, digits: "" };
  }
}
