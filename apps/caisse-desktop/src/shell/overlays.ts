import { useEffect } from "react";
import { createStore, useStore } from "./store";

// How many overlays (dialogs) are open on the till page.
export const openOverlays = createStore(0);

export function useOverlayOpen(open = true): void {
  useEffect(() => {
    if (!open) return;
    openOverlays.set(openOverlays.get() + 1);
    return () => openOverlays.set(openOverlays.get() - 1);
  }, [open]);
}

export function useAnyOverlayOpen(): boolean {
  return useStore(openOverlays) > 0;
}
