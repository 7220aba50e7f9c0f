import { isUpdateRequired } from "../api/updateRequired";
import { createStore, useStore } from "./store";

// Asks before leaving a screen with unsaved work. Screens with unsaved work
// hold a blocker; a leave while any is held waits for the operator's answer.
// Off while an update is required: nothing may stand before the update.

const blockers = new Set<string>();
let pendingLeave: (() => void) | null = null;
const askingStore = createStore(false);

export function setLeaveBlocker(id: string, dirty: boolean): void {
  if (dirty) blockers.add(id);
  else blockers.delete(id);
}

export function leaveIsGuarded(): boolean {
  return blockers.size > 0 && !isUpdateRequired();
}

/** Runs `proceed` now when nothing is unsaved, else once the operator confirms. */
export function guardedLeave(proceed: () => void): void {
  if (!leaveIsGuarded()) {
    proceed();
    return;
  }
  pendingLeave = proceed;
  askingStore.set(true);
}

export function confirmLeave(): void {
  const proceed = pendingLeave;
  pendingLeave = null;
  askingStore.set(false);
  blockers.clear();
  proceed?.();
}

export function cancelLeave(): void {
  pendingLeave = null;
  askingStore.set(false);
}

/** True while the guard waits for the operator's answer. */
export function useLeaveQuestion(): boolean {
  return useStore(askingStore);
}

export function resetLeaveGuardForTests(): void {
  blockers.clear();
  pendingLeave = null;
  askingStore.set(false);
}
