import { invoke, listen as listenToHost } from "./invoke";

export type UnlistenFn = () => void;

// Event names the host accepts: letters, digits, "-", "/", ":" and "_".
export function isValidEventName(event: string): boolean {
  return /^[A-Za-z0-9\-/:_]+$/.test(event);
}

// Sends an event to the window with this label (the customer display sends
// to "main", the till to "customer-display").
export function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  return invoke<void>("event.emit_to", { target, event, payload: payload ?? null });
}

// Sends an event to every window; only the till window may.
export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke<void>("event.emit", { event, payload: payload ?? null });
}

// Listens to an event sent to this window. The host registers the listener
// first and refuses a window without the permission: the promise rejects.
export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  return listenToHost<T>(event, handler);
}

// Like listen, for the first event only.
export async function once<T = unknown>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  let stop: UnlistenFn | null = null;
  let fired = false;
  stop = await listen<T>(event, (payload) => {
    if (fired) return;
    fired = true;
    stop?.();
    handler(payload);
  });
  if (fired) stop();
  return stop;
}
