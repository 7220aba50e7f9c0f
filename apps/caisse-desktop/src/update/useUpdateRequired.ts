import { useSyncExternalStore } from "react";
import { isUpdateRequired, onUpdateRequired } from "../api/updateRequired";

// Once the backend refused this till's version, for the rest of the page's life.
export function useUpdateRequired(): boolean {
  return useSyncExternalStore(onUpdateRequired, isUpdateRequired, isUpdateRequired);
}
