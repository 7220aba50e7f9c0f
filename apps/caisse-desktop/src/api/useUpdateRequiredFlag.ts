import { useSyncExternalStore } from "react";
import { isUpdateRequired, onUpdateRequired } from "./updateRequired";

// The update-required flag as React state; it only ever turns true.
export function useUpdateRequiredFlag(): boolean {
  return useSyncExternalStore(
    (notify) => onUpdateRequired(notify),
    isUpdateRequired,
    isUpdateRequired,
  );
}
