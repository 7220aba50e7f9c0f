import { readSetting, writeJsonSetting } from "../platform/storage";

export const SNOOZE_KEY = "pelzo.update.snooze";
export const SNOOZE_MS = 14_400_000;

export interface UpdateSnooze {
  version: string;
  until: number;
}

export function readSnooze(): UpdateSnooze | null {
  const raw = readSetting(SNOOZE_KEY);
  if (raw === null) return null;
  try {
    const v: unknown = JSON.parse(raw);
    if (typeof v !== "object" || v === null) return null;
    const { version, until } = v as Record<string, unknown>;
    if (typeof version !== "string" || typeof until !== "number" || !Number.isFinite(until)) return null;
    return { version, until };
  } catch {
    return null;
  }
}

// The last snooze of this page: one that could not be stored still holds
// until the page reloads, across sign-outs.
let remembered: UpdateSnooze | null = null;

export function snoozeFor(version: string, now: number): UpdateSnooze {
  const snooze = { version, until: now + SNOOZE_MS };
  remembered = snooze;
  writeJsonSetting(SNOOZE_KEY, snooze);
  return snooze;
}

export function currentSnooze(): UpdateSnooze | null {
  return remembered ?? readSnooze();
}

export function forgetPageSnooze(): void {
  remembered = null;
}

export function isSnoozed(snooze: UpdateSnooze | null, version: string, now: number): boolean {
  return snooze !== null && snooze.version === version && now < snooze.until;
}
