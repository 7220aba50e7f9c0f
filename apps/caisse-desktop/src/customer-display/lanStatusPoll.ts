import { useEffect, useSyncExternalStore } from "react";
import { invoke } from "../platform/invoke";
import { isInsideShell } from "../platform/shell";
import { isTrainingMode } from "../training";
import { setLanStatus, type LanDisplayStatus } from "./lanStatus";
import { getDisplayPrefs, subscribeDisplayPrefs } from "./prefs";

// Keeps the page's copy of the LAN server status while tablets are on, so the
// LAN link knows whether a broadcast can reach anyone. The LAN settings poll
// faster while they are open; this is the background rate.

export const LAN_STATUS_POLL_MS = 10_000;

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** The host's status answer, or null when it is not one. */
export function readLanStatus(v: unknown): LanDisplayStatus | null {
  if (!isObj(v) || typeof v.running !== "boolean") return null;
  const pairing = isObj(v.pairing) && typeof v.pairing.code === "string" && typeof v.pairing.expiresAtMs === "number"
    ? { code: v.pairing.code, expiresAtMs: v.pairing.expiresAtMs }
    : null;
  return {
    running: v.running,
    port: typeof v.port === "number" ? v.port : null,
    ip: typeof v.ip === "string" ? v.ip : null,
    ipIsPrivate: v.ipIsPrivate !== false,
    clients: Array.isArray(v.clients) ? v.clients.filter((c): c is LanDisplayStatus["clients"][number] => isObj(c) && typeof c.id === "string") : [],
    pairing,
  };
}

export async function refreshLanStatus(): Promise<void> {
  try {
    const status = readLanStatus(await invoke<unknown>("lan_display_status"));
    if (status) setLanStatus(status);
  } catch {
    console.warn("lan display: status failed");
  }
}

export function useLanStatusPoll(): void {
  const tablets = useSyncExternalStore(subscribeDisplayPrefs, () => getDisplayPrefs().tablets, () => false);
  const wanted = tablets && isInsideShell() && !isTrainingMode();
  useEffect(() => {
    if (!wanted) return;
    void refreshLanStatus();
    const timer = setInterval(() => void refreshLanStatus(), LAN_STATUS_POLL_MS);
    return () => clearInterval(timer);
  }, [wanted]);
}
