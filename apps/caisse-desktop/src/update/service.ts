import { getVersion } from "../platform/app";
import { relaunch } from "../platform/process";
import { check, type DownloadEvent, type Update } from "../platform/updater";
import { fetchReleaseHistory } from "./releaseHistory";
import type { ReleaseHistoryEntry } from "./releaseNotes";

/** Percent 0–100, or null while the size is unknown. */
export type ProgressCallback = (percent: number | null) => void;

export interface PendingUpdate {
  version: string;
  currentVersion: string;
  notes: string | null;
  notesHistory: ReleaseHistoryEntry[];
  install(onProgress: ProgressCallback): Promise<void>;
}

export function appVersion(): Promise<string> {
  return getVersion();
}

export function restartApp(): Promise<void> {
  return relaunch();
}

// Turns the host's download events into percentages.
export function progressReporter(onProgress: ProgressCallback): (event: DownloadEvent) => void {
  let total = 0;
  let received = 0;
  return (event) => {
    if (event.event === "Started") {
      total = event.data.contentLength ?? 0;
      onProgress(total > 0 ? 0 : null);
    } else if (event.event === "Progress") {
      received += event.data.chunkLength;
      onProgress(total > 0 ? Math.min(100, Math.round((received * 100) / total)) : null);
    } else {
      onProgress(100);
    }
  };
}

export async function installUpdate(handle: Update, onProgress: ProgressCallback): Promise<void> {
  await handle.downloadAndInstall(progressReporter(onProgress));
  await restartApp();
}

/** One check through the host; failures reach the caller. */
export async function checkForUpdate(): Promise<PendingUpdate | null> {
  const handle = await check();
  if (!handle) return null;
  const notesHistory = await fetchReleaseHistory(handle.currentVersion, handle.version);
  return {
    version: handle.version,
    currentVersion: handle.currentVersion,
    notes: handle.body !== null && handle.body.trim() !== "" ? handle.body : null,
    notesHistory,
    install: (onProgress) => installUpdate(handle, onProgress),
  };
}
