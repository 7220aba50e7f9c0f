import { subscribeLanStatus } from "../lanStatus";

// What the page learnt about its own starts, beside the copy of the status.

export type LanStartFailure = "bind" | "other" | null;

export interface LanPageState {
  startFailure: LanStartFailure;
  addressChanged: boolean;
}

let state: LanPageState = { startFailure: null, addressChanged: false };
const listeners = new Set<() => void>();

export function getLanPageState(): LanPageState {
  return state;
}

export function setLanPageState(patch: Partial<LanPageState>): void {
  const next = { ...state, ...patch };
  if (next.startFailure === state.startFailure && next.addressChanged === state.addressChanged) return;
  state = next;
  for (const listener of [...listeners]) listener();
}

// Called on any change of the status copy or of the two fields above.
export function subscribeLanPageState(listener: () => void): () => void {
  listeners.add(listener);
  const stopStatus = subscribeLanStatus(() => listener());
  return () => {
    listeners.delete(listener);
    stopStatus();
  };
}

export function resetLanPageStateForTest(): void {
  state = { startFailure: null, addressChanged: false };
  listeners.clear();
}
