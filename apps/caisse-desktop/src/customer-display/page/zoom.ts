import { useCallback, useState } from "react";

export const ZOOM_KEY = "pelzo.display.zoom";
export const ZOOM_MIN = 50;
export const ZOOM_MAX = 150;
export const ZOOM_STEP = 10;
export const ZOOM_DEFAULT = 100;

// One to three digits, rounded to the step and held within the bounds;
// anything else reads as the default.
export function readZoom(stored: string | null): number {
  if (stored === null || !/^[0-9]{1,3}$/.test(stored)) return ZOOM_DEFAULT;
  const rounded = Math.round(Number(stored) / ZOOM_STEP) * ZOOM_STEP;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, rounded));
}

function storedZoom(): number {
  try {
    return readZoom(globalThis.localStorage?.getItem(ZOOM_KEY) ?? null);
  } catch {
    return ZOOM_DEFAULT;
  }
}

export interface ZoomControlState {
  value: number;
  set(value: number): void;
}

// A tablet keeps its zoom; the host window and a browser tab stay at 100.
export function useZoom(enabled: boolean): ZoomControlState | null {
  const [value, setValue] = useState(() => (enabled ? storedZoom() : ZOOM_DEFAULT));
  const set = useCallback((next: number) => {
    const v = readZoom(String(Math.round(next)));
    setValue(v);
    try {
      globalThis.localStorage?.setItem(ZOOM_KEY, String(v));
    } catch {
      /* storage full or refused: the zoom still applies until reload */
    }
  }, []);
  return enabled ? { value, set } : null;
}

// One design unit in CSS pixels: the 1920 by 1080 design fitted to the
// window, held within 0.6 and 1.25, times the zoom.
export function designUnit(width: number, height: number, zoom: number): number {
  const fit = Math.min(width / 1920, height / 1080);
  return Math.min(1.25, Math.max(0.6, fit)) * (zoom / 100);
}
