import { readJsonSetting, writeJsonSetting } from "../../platform/storage";

// This device's LAN display settings: the key every tablet must present and
// the port the server listens on. Read once, repaired, then held.

export const LAN_SETTINGS_KEY = "caisse.customer-display.lan";
export const DEFAULT_LAN_PORT = 47815;

export interface LanDisplaySettings {
  secret: string;
  port: number;
}

const SECRET_SHAPE = /^[A-Za-z0-9_-]{32,128}$/;

export const isValidLanSecret = (v: unknown): v is string => typeof v === "string" && SECRET_SHAPE.test(v);
export const isValidLanPort = (v: unknown): v is number => Number.isInteger(v) && (v as number) >= 1024 && (v as number) <= 65535;

// 32 bytes of system randomness as unpadded base64url: 43 characters.
export function newLanSecret(): string {
  const bytes = new Uint8Array(32);
  crypto.getRandomValues(bytes);
  let binary = "";
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

// The stored record with what is invalid replaced; `repaired` tells whether
// it must be written back.
export function repairLanSettings(stored: unknown): { settings: LanDisplaySettings; repaired: boolean } {
  const record = typeof stored === "object" && stored !== null && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  const secretOk = isValidLanSecret(record.secret);
  const portOk = isValidLanPort(record.port);
  return {
    settings: { secret: secretOk ? (record.secret as string) : newLanSecret(), port: portOk ? (record.port as number) : DEFAULT_LAN_PORT },
    repaired: !secretOk || !portOk,
  };
}

let held: LanDisplaySettings | null = null;
const listeners = new Set<(settings: LanDisplaySettings) => void>();

export function getLanSettings(): LanDisplaySettings {
  if (held === null) {
    const { settings, repaired } = repairLanSettings(readJsonSetting<unknown>(LAN_SETTINGS_KEY));
    held = settings;
    if (repaired) writeJsonSetting(LAN_SETTINGS_KEY, held);
  }
  return held;
}

function replace(next: LanDisplaySettings): void {
  held = next;
  writeJsonSetting(LAN_SETTINGS_KEY, held);
  for (const listener of [...listeners]) listener(held);
}

// A new key: the server drops every display holding the old one.
export function renewLanSecret(): void {
  replace({ ...getLanSettings(), secret: newLanSecret() });
}

export function adoptLanPort(port: number): void {
  if (!isValidLanPort(port) || port === getLanSettings().port) return;
  replace({ ...getLanSettings(), port });
}

export function subscribeLanSettings(listener: (settings: LanDisplaySettings) => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function resetLanSettingsForTest(): void {
  held = null;
  listeners.clear();
}
