// The page's copy of the LAN server status; the LAN settings keep it fresh,
// the LAN link reads `running`.

export interface LanDisplayClient {
  id: string;
  [field: string]: unknown;
}

export interface LanDisplayStatus {
  running: boolean;
  port: number | null;
  ip: string | null;
  ipIsPrivate: boolean;
  clients: LanDisplayClient[];
  pairing: { code: string; expiresAtMs: number } | null;
}

export const INITIAL_LAN_STATUS: Readonly<LanDisplayStatus> = Object.freeze({
  running: false,
  port: null,
  ip: null,
  ipIsPrivate: true,
  clients: [],
  pairing: null,
});

let status: LanDisplayStatus = { ...INITIAL_LAN_STATUS, clients: [] };
let statusText = JSON.stringify(status);
const listeners = new Set<(status: LanDisplayStatus) => void>();

export function getLanStatus(): LanDisplayStatus {
  return status;
}

// The poll answers the same status over and over: only a change is news.
export function setLanStatus(next: LanDisplayStatus): void {
  const text = JSON.stringify(next);
  if (text === statusText) return;
  status = next;
  statusText = text;
  for (const listener of [...listeners]) listener(status);
}

export function subscribeLanStatus(listener: (status: LanDisplayStatus) => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
