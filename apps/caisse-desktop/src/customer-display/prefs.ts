import { readJsonSetting, writeJsonSetting } from "../platform/storage";

// This device's display preferences. Read once at page start and then held:
// several screens read them on every render.

export const DISPLAY_PREFS_KEY = "caisse.customer-display";

export interface DisplayMonitorChoice {
  name: string | null;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface CustomerDisplayPrefs {
  enabled: boolean;
  monitor: DisplayMonitorChoice | null;
  placement: "fullscreen" | "window";
  tablets: boolean;
}

export const DEFAULT_DISPLAY_PREFS: Readonly<CustomerDisplayPrefs> = Object.freeze({
  enabled: false,
  monitor: null,
  placement: "fullscreen",
  tablets: false,
});

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isPositiveInt = (v: unknown) => Number.isInteger(v) && (v as number) > 0;

function readMonitorChoice(v: unknown): DisplayMonitorChoice | null {
  if (!isObj(v) || !Number.isInteger(v.x) || !Number.isInteger(v.y)) return null;
  if (!isPositiveInt(v.width) || !isPositiveInt(v.height)) return null;
  return {
    name: typeof v.name === "string" ? v.name : null,
    x: v.x as number,
    y: v.y as number,
    width: v.width as number,
    height: v.height as number,
  };
}

/** Strict reading: anything but the exact stored form falls back to the default. */
export function sanitiseDisplayPrefs(value: unknown): CustomerDisplayPrefs {
  if (!isObj(value)) return { ...DEFAULT_DISPLAY_PREFS };
  return {
    enabled: value.enabled === true,
    monitor: readMonitorChoice(value.monitor),
    placement: value.placement === "window" ? "window" : "fullscreen",
    tablets: value.tablets === true,
  };
}

let held: CustomerDisplayPrefs | null = null;
const listeners = new Set<(prefs: CustomerDisplayPrefs) => void>();

export function getDisplayPrefs(): CustomerDisplayPrefs {
  if (held === null) held = sanitiseDisplayPrefs(readJsonSetting<unknown>(DISPLAY_PREFS_KEY));
  return held;
}

export function saveDisplayPrefs(prefs: CustomerDisplayPrefs): void {
  held = sanitiseDisplayPrefs(prefs);
  writeJsonSetting(DISPLAY_PREFS_KEY, held);
  for (const listener of [...listeners]) listener(held);
}

export function subscribeDisplayPrefs(listener: (prefs: CustomerDisplayPrefs) => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Forgets the held copy, as a page reload would. */
export function resetDisplayPrefsForTest(): void {
  held = null;
  listeners.clear();
}
