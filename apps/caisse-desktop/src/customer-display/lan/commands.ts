import { invoke } from "../../platform/invoke";
import { isTrainingMode } from "../../training";
import type { LanDisplayStatus } from "../lanStatus";
import { setLanPageState } from "./pageState";
import { adoptLanPort } from "./settings";

// The page's wrappers of the LAN server's native commands. Each failure is
// a console warning; the key never appears in one.

export interface LanPairing {
  code: string;
  expiresAtMs: number;
}

export type LanPairingAnswer = { pairing: LanPairing } | { refusal: "cooldown" | "failed" };

function errorText(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  if (typeof e === "object" && e !== null && typeof (e as { message?: unknown }).message === "string") return (e as { message: string }).message;
  return "";
}

const warn = (operation: string) => console.warn(`lan display: ${operation} failed`);

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

// Only a status of the right shape counts: the running flag and the clients.
// The host's pairing carries its expiry only, never the code.
export function statusOf(answer: unknown): LanDisplayStatus | null {
  if (!isObj(answer) || typeof answer.running !== "boolean" || !Array.isArray(answer.clients)) return null;
  const pairing = isObj(answer.pairing) && typeof answer.pairing.expiresAtMs === "number" ? { expiresAtMs: answer.pairing.expiresAtMs } : null;
  return {
    running: answer.running,
    port: typeof answer.port === "number" ? answer.port : null,
    ip: typeof answer.ip === "string" ? answer.ip : null,
    ipIsPrivate: answer.ipIsPrivate !== false,
    clients: answer.clients.filter((c): c is LanDisplayStatus["clients"][number] => isObj(c) && typeof c.id === "string"),
    pairing,
  };
}

export async function startLanDisplay(secret: string, port: number): Promise<LanDisplayStatus | null> {
  if (isTrainingMode()) return null;
  let answer: unknown;
  try {
    answer = await invoke<unknown>("lan_display_start", { secret, port });
  } catch (e) {
    warn("start");
    setLanPageState({ startFailure: errorText(e).includes("LAN_BIND_FAILED") ? "bind" : "other" });
    return null;
  }
  const status = statusOf(answer);
  if (!status) {
    setLanPageState({ startFailure: "other" });
    return null;
  }
  setLanPageState({ startFailure: null });
  // A server left running keeps its port: follow it rather than fight it.
  if (status.running && status.port !== null && status.port !== port) {
    adoptLanPort(status.port);
    setLanPageState({ addressChanged: true });
  }
  return status;
}

export async function stopLanDisplay(): Promise<void> {
  setLanPageState({ startFailure: null, addressChanged: false });
  try {
    await invoke("lan_display_stop");
  } catch {
    warn("stop");
  }
}

export async function fetchLanStatus(): Promise<LanDisplayStatus | null> {
  try {
    return statusOf(await invoke<unknown>("lan_display_status"));
  } catch {
    warn("status");
    return null;
  }
}

export async function openLanPairing(): Promise<LanPairingAnswer> {
  if (isTrainingMode()) return { refusal: "failed" };
  try {
    const a = await invoke<unknown>("lan_display_open_pairing");
    if (typeof a === "object" && a !== null) {
      const { code, expiresAtMs } = a as Record<string, unknown>;
      if (typeof code === "string" && typeof expiresAtMs === "number") return { pairing: { code, expiresAtMs } };
    }
    return { refusal: "failed" };
  } catch (e) {
    warn("open pairing");
    return { refusal: errorText(e).includes("LAN_PAIRING_COOLDOWN") ? "cooldown" : "failed" };
  }
}

export async function closeLanPairing(): Promise<void> {
  try {
    await invoke("lan_display_close_pairing");
  } catch {
    warn("close pairing");
  }
}
