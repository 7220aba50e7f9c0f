import { useEffect } from "react";
import { apiFetch } from "./client";
import { isUpdateRequired } from "./updateRequired";

// The till tells the backend it is still on, once a minute while an operator
// is signed in. A till the backend refuses as too old says nothing more.

export const HEARTBEAT_PATH = "/terminals/heartbeat";
export const HEARTBEAT_INTERVAL_MS = 60_000;

function beat(token: string): void {
  if (isUpdateRequired()) return;
  // A missed beat is made up by the next one; a refused token ends the
  // session through apiFetch as any call does.
  apiFetch(HEARTBEAT_PATH, { method: "POST", token }).catch(() => undefined);
}

/** Sends the terminal heartbeat every minute while `token` is held. */
export function useTerminalHeartbeat(token: string | null): void {
  useEffect(() => {
    if (!token) return;
    const timer = setInterval(() => beat(token), HEARTBEAT_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [token]);
}
