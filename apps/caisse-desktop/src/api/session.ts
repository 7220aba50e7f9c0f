import { useSyncExternalStore } from "react";

// Stand-in for the operator's sign-in session, which is not part of this
// build: it holds the session token once something sets it, null before.

let token: string | null = null;
const listeners = new Set<() => void>();

export function currentAuthToken(): string | null {
  return token;
}

export function setAuthToken(next: string | null): void {
  if (next === token) return;
  token = next;
  for (const listener of [...listeners]) listener();
}

export function subscribeAuthToken(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** The signed-in operator's session token, or null; every cache key and REST call takes it. */
export function useAuthToken(): string | null {
  return useSyncExternalStore(subscribeAuthToken, currentAuthToken, currentAuthToken);
}

// The backend refused the current token (401): the sign-in session has ended.
const rejectedListeners = new Set<(token: string) => void>();

export function reportTokenRejected(rejected: string): void {
  if (rejected !== token) return;
  for (const listener of [...rejectedListeners]) listener(rejected);
}

export function onTokenRejected(listener: (token: string) => void): () => void {
  rejectedListeners.add(listener);
  return () => {
    rejectedListeners.delete(listener);
  };
}
