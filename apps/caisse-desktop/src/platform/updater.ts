import { invoke, listen } from "./invoke";

// Progress of one download, in the order the host reports it.
export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

// A newer release the host found; kept by the host until installed.
export interface Update {
  readonly version: string;
  readonly currentVersion: string;
  // The release notes of the manifest, when it has any.
  readonly body: string | null;
  readonly date: string | null;
  // Downloads, verifies and installs; resolves once installed. The caller
  // restarts the application afterwards.
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

interface CheckAnswer {
  rid: number;
  version: string;
  currentVersion: string;
  body: string | null;
  date: string | null;
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function textOrNull(v: unknown): string | null {
  return typeof v === "string" ? v : null;
}

function readCheckAnswer(v: unknown): CheckAnswer | null {
  if (!isRecord(v)) return null;
  const { rid, version, currentVersion } = v;
  if (typeof rid !== "number" || typeof version !== "string" || typeof currentVersion !== "string") return null;
  return { rid, version, currentVersion, body: textOrNull(v.body), date: textOrNull(v.date) };
}

// Host payloads are checked rather than trusted; anything else is dropped.
export function readDownloadEvent(payload: unknown): DownloadEvent | null {
  if (!isRecord(payload)) return null;
  const data = isRecord(payload.data) ? payload.data : {};
  switch (payload.event) {
    case "Started": {
      const length = data.contentLength;
      return typeof length === "number" && Number.isFinite(length) && length >= 0
        ? { event: "Started", data: { contentLength: length } }
        : { event: "Started", data: {} };
    }
    case "Progress":
      return typeof data.chunkLength === "number" && Number.isFinite(data.chunkLength)
        ? { event: "Progress", data: { chunkLength: data.chunkLength } }
        : null;
    case "Finished":
      return { event: "Finished" };
    default:
      return null;
  }
}

function newChannel(): string {
  return `updater:progress:${crypto.randomUUID()}`;
}

function makeUpdate(answer: CheckAnswer): Update {
  return {
    version: answer.version,
    currentVersion: answer.currentVersion,
    body: answer.body,
    date: answer.date,
    async downloadAndInstall(onEvent) {
      if (!onEvent) {
        await invoke("updater.download_and_install", { rid: answer.rid });
        return;
      }
      const channel = newChannel();
      const unlisten = await listen(channel, (payload) => {
        const event = readDownloadEvent(payload);
        if (event) onEvent(event);
      });
      try {
        await invoke("updater.download_and_install", { rid: answer.rid, channel });
      } finally {
        unlisten();
      }
    },
  };
}

// Asks the host whether a newer release exists: null when none. Rejects with
// the host's text when the release host cannot be asked.
export async function check(): Promise<Update | null> {
  const answer = await invoke<unknown>("updater.check");
  if (answer === null || answer === undefined) return null;
  const read = readCheckAnswer(answer);
  if (!read) throw new Error("updater: the host's check answer is not an update");
  return makeUpdate(read);
}
