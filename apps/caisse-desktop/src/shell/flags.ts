import { createStore, useStore } from "./store";
import { useUpdateRequiredFlag } from "../api/useUpdateRequiredFlag";

// Page-wide flags of the till shell that other screens read.

/** True while a payment is under way; the shell keeps it equal to tillActivity's paymentInFlight. */
export const paymentInFlight = createStore(false);

export function isPaymentInFlight(): boolean {
  return paymentInFlight.get();
}

/** Listeners are told of each change, with the new value. */
export function onPaymentInFlightChange(listener: (inFlight: boolean) => void): () => void {
  return paymentInFlight.subscribe(listener);
}

export function usePaymentInFlight(): boolean {
  return useStore(paymentInFlight);
}

/** Reported by the sales screen while it is busy; blocks the update prompt. */
export const tillBusy = createStore(false);

export function setTillBusy(busy: boolean): void {
  tillBusy.set(busy);
}

export function useTillBusy(): boolean {
  return useStore(tillBusy);
}

// Installs under way, by who runs them; either counts as an update installing.
export const promptInstalling = createStore(false);
export const settingsInstalling = createStore(false);

/** The sales screen's `installing` input: an install runs, or an update is required. */
export function useUpdateInstalling(): boolean {
  const prompt = useStore(promptInstalling);
  const settings = useStore(settingsInstalling);
  const required = useUpdateRequiredFlag();
  return prompt || settings || required;
}
