// Device settings live in the web view's local storage. Storage may be
// disabled or full: every access is guarded and a failure reads as absent.
export function readSetting(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeSetting(key: string, value: string): boolean {
  try {
    globalThis.localStorage?.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function removeSetting(key: string): void {
  try {
    globalThis.localStorage?.removeItem(key);
  } catch {
    // nothing to do: the setting stays as it was
  }
}

export function readJsonSetting<T>(key: string): T | null {
  const raw = readSetting(key);
  if (raw === null) return null;
  try {
    return JSON.parse(raw) as T;
  } catch {
    return null;
  }
}

export function writeJsonSetting(key: string, value: unknown): boolean {
  return writeSetting(key, JSON.stringify(value));
}
