import { createStore, useStore } from "./store";

// Set once the shop's money profile (currency, legal country) is applied,
// so readers outside the signed-in frame know amounts can be laid out.
// Holds the legal country ("" when unknown), null before.
export const shopProfileReady = createStore<string | null>(null);

export function useShopProfileReady(): string | null {
  return useStore(shopProfileReady);
}
