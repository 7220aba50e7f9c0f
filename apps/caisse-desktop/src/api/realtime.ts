import { useEffect } from "react";
import { apiBaseUrl } from "../buildSettings";
import { apiJson } from "./client";
import { isUpdateRequired } from "./updateRequired";

// The backend's realtime stream: a one-time ticket, then server-sent events,
// each one JSON message. Platform messages (a new release) and domain change
// notices go to their own listeners.

export type RealtimeMessage =
  | { type: "app_update.available" }
  | { type: "notice"; scope: string; kind: string; data: Record<string, unknown> };

export function parseRealtimeMessage(text: string): RealtimeMessage | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const m = value as Record<string, unknown>;
  if (m.v !== 1 || typeof m.scope !== "string" || typeof m.kind !== "string") return null;
  if (m.scope === "platform") return m.kind === "app_update.available" ? { type: "app_update.available" } : null;
  return { type: "notice", scope: m.scope, kind: m.kind, data: m };
}

const updateListeners = new Set<() => void>();
const noticeListeners = new Set<(notice: Extract<RealtimeMessage, { type: "notice" }>) => void>();

/** Registers a listener for "a new release is out"; answers its remover. */
export function onAppUpdateAvailable(listener: () => void): () => void {
  updateListeners.add(listener);
  return () => {
    updateListeners.delete(listener);
  };
}

/** Registers a listener for the domain change notices. */
export function onRealtimeNotice(listener: (notice: Extract<RealtimeMessage, { type: "notice" }>) => void): () => void {
  noticeListeners.add(listener);
  return () => {
    noticeListeners.delete(listener);
  };
}

/** Also announced on the window, for code outside this module graph (the host's automation, tests). */
export const APP_UPDATE_EVENT = "caisse:app-update-available";

function dispatch(message: RealtimeMessage): void {
  if (message.type === "app_update.available") globalThis.dispatchEvent?.(new Event(APP_UPDATE_EVENT));
  const listeners: Iterable<(m: never) => void> =
    message.type === "app_update.available" ? [...updateListeners] : [...noticeListeners];
  for (const listener of listeners) {
    try {
      (listener as (m: RealtimeMessage) => void)(message);
    } catch (e) {
      console.error("realtime: a listener failed", e);
    }
  }
}

export function handleRealtimeText(text: string): void {
  const message = parseRealtimeMessage(text);
  if (message) dispatch(message);
}

export interface StreamSource {
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  close(): void;
}

export interface RealtimeDeps {
  getTicket: (token: string) => Promise<string | null>;
  open: (url: string) => StreamSource;
  setTimer: (fn: () => void, ms: number) => unknown;
  clearTimer: (handle: unknown) => void;
}

const defaultDeps: RealtimeDeps = {
  async getTicket(token) {
    const body = await apiJson<{ ticket?: unknown }>("/realtime/ticket", { method: "POST", token });
    return typeof body?.ticket === "string" ? body.ticket : null;
  },
  open(url) {
    const events = new EventSource(url);
    const stream: StreamSource = { onmessage: null, onerror: null, close: () => events.close() };
    events.onmessage = (e) => stream.onmessage?.(e);
    events.onerror = (e) => stream.onerror?.(e);
    return stream;
  },
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

const RETRY_MS = [1_000, 2_000, 5_000, 10_000, 30_000];

/**
 * Keeps one stream open for the token, reconnecting with a new ticket after
 * a failure; no new stream opens while an update is required. Answers the stopper.
 */
export function connectRealtime(token: string, deps: RealtimeDeps = defaultDeps): () => void {
  let stopped = false;
  let source: StreamSource | null = null;
  let timer: unknown = null;
  let failures = 0;

  const retry = () => {
    if (stopped) return;
    const delay = RETRY_MS[Math.min(failures, RETRY_MS.length - 1)];
    failures += 1;
    timer = deps.setTimer(() => {
      timer = null;
      void open();
    }, delay);
  };

  const open = async () => {
    if (stopped || isUpdateRequired()) return;
    let ticket: string | null = null;
    try {
      ticket = await deps.getTicket(token);
    } catch {
      ticket = null;
    }
    if (stopped) return;
    if (ticket === null || isUpdateRequired()) {
      if (!isUpdateRequired()) retry();
      return;
    }
    const stream = deps.open(`${apiBaseUrl()}/realtime/stream?ticket=${encodeURIComponent(ticket)}`);
    source = stream;
    stream.onmessage = (event) => {
      failures = 0;
      if (typeof event.data === "string") handleRealtimeText(event.data);
    };
    stream.onerror = () => {
      // The browser would reconnect with the used ticket; take a new one instead.
      stream.close();
      if (source === stream) source = null;
      retry();
    };
  };

  void open();
  return () => {
    stopped = true;
    if (timer !== null) deps.clearTimer(timer);
    source?.close();
    source = null;
  };
}

/** Keeps the realtime stream open while a session token is held. */
export function useRealtimeEvents(token: string | null): void {
  useEffect(() => {
    if (!token) return;
    return connectRealtime(token);
  }, [token]);
}
