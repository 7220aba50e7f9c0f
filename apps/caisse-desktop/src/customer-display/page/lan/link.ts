import { isReliableUpstreamType, type DisplayLink, type DisplayMessage } from "@pelzo/caisse-core";
import { forgetDisplayKey } from "./key";

// A tablet's link to the till's LAN display server: snapshots arrive on an
// event stream, the customer's answers leave as separate requests.

export type LanLinkStatus = "connecting" | "open" | "down" | "revoked";

export interface LanDisplayLink extends DisplayLink {
  status(): LanLinkStatus;
  onStatus(listener: (status: LanLinkStatus) => void): () => void;
}

export const RECONNECT_BASE_MS = 3000;
export const RECONNECT_JITTER_MS = 1000;
export const RETRY_DELAY_MS = 1000;
export const RELIABLE_RETRIES = 2;
export const FAILURES_TO_DOWN = 2;

type Handler = Parameters<DisplayLink["subscribe"]>[0];
type Inbound = Parameters<Handler>[0];

// getRandomValues works in an insecure context, unlike randomUUID.
export function newClientId(): string {
  const bytes = new Uint8Array(12);
  const crypto = globalThis.crypto;
  if (crypto && typeof crypto.getRandomValues === "function") crypto.getRandomValues(bytes);
  else for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(Math.random() * 256);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

function parseEvent(data: unknown): Inbound | null {
  if (typeof data !== "string") return null;
  try {
    const value: unknown = JSON.parse(data);
    if (typeof value === "object" && value !== null && !Array.isArray(value) && typeof (value as { type?: unknown }).type === "string")
      return value as Inbound;
  } catch {
    /* not JSON: dropped */
  }
  return null;
}

// `origin` is empty on a tablet: every request goes to the server the page came from.
export function openLanDisplayLink(key: string, origin = ""): LanDisplayLink {
  const clientId = newClientId();
  let current: LanLinkStatus = "connecting";
  let stream: EventSource | null = null;
  let failures = 0;
  let reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  const retryTimers = new Set<ReturnType<typeof setTimeout>>();
  let closed = false;
  let hidden = false;
  const handlers = new Set<Handler>();
  const statusListeners = new Set<(status: LanLinkStatus) => void>();

  const cancelRetries = () => {
    retryTimers.forEach((t) => clearTimeout(t));
    retryTimers.clear();
  };
  const setStatus = (next: LanLinkStatus) => {
    if (next === current) return;
    current = next;
    if (next !== "open") cancelRetries();
    [...statusListeners].forEach((l) => l(next));
  };
  const closeStream = () => {
    const s = stream;
    stream = null;
    s?.close();
  };
  const clearReconnect = () => {
    if (reconnectTimer !== null) clearTimeout(reconnectTimer);
    reconnectTimer = null;
  };

  const revoke = () => {
    if (current === "revoked") return;
    clearReconnect();
    closeStream();
    forgetDisplayKey();
    setStatus("revoked");
  };

  const ping = () => {
    fetch(`${origin}/ping?k=${key}`, { cache: "no-store" })
      .then((r) => {
        if (r.status === 401 && !closed) revoke();
      })
      .catch(() => {});
  };

  const scheduleReconnect = () => {
    if (closed || current === "revoked") return;
    clearReconnect();
    reconnectTimer = setTimeout(() => {
      reconnectTimer = null;
      connect();
    }, RECONNECT_BASE_MS + Math.random() * RECONNECT_JITTER_MS);
  };

  const goDown = () => {
    closeStream();
    setStatus("down");
    ping();
    scheduleReconnect();
  };

  const connect = () => {
    if (closed || current === "revoked" || stream) return;
    let s: EventSource;
    try {
      s = new EventSource(`${origin}/events?k=${key}&c=${clientId}`);
    } catch {
      setStatus("down");
      scheduleReconnect();
      return;
    }
    stream = s;
    // Each callback first checks it belongs to the stream held now: a late
    // event of a closed stream changes nothing.
    s.onopen = () => {
      if (stream !== s) return;
      failures = 0;
      setStatus("open");
      post({ v: 1, type: "hello" });
    };
    s.onmessage = (event: MessageEvent) => {
      if (stream !== s) return;
      const message = parseEvent(event.data);
      if (message) [...handlers].forEach((h) => h(message, "till"));
    };
    s.onerror = () => {
      if (stream !== s) return;
      goDown();
    };
  };

  const retryAllowed = () => current === "open" && !closed && !hidden;

  const failed = (message: DisplayMessage, retriesLeft: number, counts: boolean) => {
    if (counts && current === "open") {
      failures++;
      if (failures >= FAILURES_TO_DOWN) {
        failures = 0;
        goDown();
      }
    }
    if (retriesLeft > 0 && retryAllowed()) {
      const timer = setTimeout(() => {
        retryTimers.delete(timer);
        if (retryAllowed()) send(message, retriesLeft - 1, false);
      }, RETRY_DELAY_MS);
      retryTimers.add(timer);
    }
  };

  const send = (message: DisplayMessage, retriesLeft: number, counts: boolean) => {
    // keepalive: a choice made just before the tablet closes the page still leaves.
    fetch(`${origin}/send`, {
      method: "POST",
      keepalive: true,
      headers: { "Content-Type": "application/json", "X-Display-Key": key, "X-Display-Client": clientId },
      body: JSON.stringify(message),
    }).then(
      (r) => {
        if (closed) return;
        if (r.status === 204) failures = 0;
        else if (r.status === 401) revoke();
        else if (r.status === 408 || r.status >= 500) failed(message, retriesLeft, counts);
        else if (isReliableUpstreamType(message.type)) ping();
      },
      () => {
        if (!closed) failed(message, retriesLeft, counts);
      },
    );
  };

  function post(message: DisplayMessage) {
    if (closed || current === "revoked") return;
    send(message, isReliableUpstreamType(message.type) ? RELIABLE_RETRIES : 0, true);
  }

  const reconnectNow = () => {
    if (current !== "down") return;
    clearReconnect();
    closeStream();
    connect();
  };
  const onVisibility = () => {
    if (document.visibilityState === "visible") reconnectNow();
  };
  const onHide = () => {
    hidden = true;
    cancelRetries();
  };
  const onShow = () => {
    hidden = false;
  };
  document.addEventListener("visibilitychange", onVisibility);
  window.addEventListener("online", reconnectNow);
  window.addEventListener("pagehide", onHide);
  window.addEventListener("pageshow", onShow);

  connect();

  return {
    post,
    subscribe(handler) {
      handlers.add(handler);
      return () => {
        handlers.delete(handler);
      };
    },
    close() {
      if (closed) return;
      closed = true;
      clearReconnect();
      cancelRetries();
      closeStream();
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("online", reconnectNow);
      window.removeEventListener("pagehide", onHide);
      window.removeEventListener("pageshow", onShow);
    },
    status: () => current,
    onStatus(listener) {
      statusListeners.add(listener);
      return () => {
        statusListeners.delete(listener);
      };
    },
  };
}
