import { useQuery } from "@tanstack/react-query";
import { compareVersions } from "@pelzo/caisse-core";
import { QueryKeys } from "../api/queryKeys";
import { releasesBase } from "../buildSettings";
import type { ReleaseHistoryEntry } from "./releaseNotes";

const ONE_DAY_MS = 86_400_000;

export function historyAddress(base: string = releasesBase()): string {
  return `${base.replace(/\/$/, "")}/history.json`;
}

function readEntry(v: unknown): ReleaseHistoryEntry | null {
  if (typeof v !== "object" || v === null) return null;
  const { version, date, notes, details } = v as Record<string, unknown>;
  if (typeof version !== "string" || typeof date !== "string" || typeof notes !== "string") return null;
  // A null details is written by some publishing tools for "none".
  if (details === undefined || details === null) return { version, date, notes };
  return typeof details === "string" ? { version, date, notes, details } : null;
}

/** The entries of a history file above `after` and up to `upTo`, newest first. */
export function readReleaseHistory(body: unknown, after?: string, upTo?: string): ReleaseHistoryEntry[] {
  if (typeof body !== "object" || body === null) return [];
  const versions = (body as { versions?: unknown }).versions;
  if (!Array.isArray(versions)) return [];
  return versions
    .map(readEntry)
    .filter((e): e is ReleaseHistoryEntry => e !== null)
    .filter((e) => after === undefined || compareVersions(e.version, after) > 0)
    .filter((e) => upTo === undefined || compareVersions(e.version, upTo) <= 0)
    .sort((a, b) => compareVersions(b.version, a.version));
}

// A release host that never answers must not hold a check (or the
// mandatory dialog) for ever: past this, the notes are left out.
export const HISTORY_TIME_LIMIT_MS = 15_000;

// Notes are a nicety: any failure reads as "no history".
export async function fetchReleaseHistory(after?: string, upTo?: string): Promise<ReleaseHistoryEntry[]> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), HISTORY_TIME_LIMIT_MS);
  try {
    const response = await fetch(historyAddress(), { headers: { Accept: "application/json" }, signal: abort.signal });
    if (!response.ok) return [];
    return readReleaseHistory(await response.json(), after, upTo);
  } catch {
    return [];
  } finally {
    clearTimeout(timer);
  }
}

export function useReleaseHistory(): { entries: ReleaseHistoryEntry[]; isLoading: boolean } {
  const query = useQuery({
    queryKey: QueryKeys.releaseHistory(),
    queryFn: () => fetchReleaseHistory(),
    staleTime: ONE_DAY_MS,
  });
  return { entries: query.data ?? [], isLoading: query.isLoading };
}
