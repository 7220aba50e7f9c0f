import { invoke } from "./invoke";
import { isInsideShell } from "./shell";
import { readSetting, writeSetting } from "./storage";

export const ZOOM_LEVELS = [0.8, 0.9, 1, 1.1, 1.25, 1.5] as const;
export type ZoomLevel = (typeof ZOOM_LEVELS)[number];
const KEY = "caisse.display-zoom";

export function storedZoom(): ZoomLevel {
  const n = Number(readSetting(KEY));
  return (ZOOM_LEVELS as readonly number[]).includes(n) ? (n as ZoomLevel) : 1;
}

export function applyZoom(level: ZoomLevel): Promise<void> {
  writeSetting(KEY, String(level));
  if (!isInsideShell()) return Promise.resolve();
  return invoke<void>("webview.set_zoom", { value: level }).catch(() => undefined);
}

// The next level for a keyboard shortcut, or null when the key is not one.
export function zoomForKey(current: ZoomLevel, key: string): ZoomLevel | null {
  const i = ZOOM_LEVELS.indexOf(current);
  if (key === "0") return 1;
  if (key === "+" || key === "=") return ZOOM_LEVELS[Math.min(i + 1, ZOOM_LEVELS.length - 1)];
  if (key === "-") return ZOOM_LEVELS[Math.max(i - 1, 0)];
  return null;
}

// Ctrl or Cmd with "+", "=", "-" or "0" changes the interface zoom.
export function installZoomShortcuts(target: Window = window): () => void {
  let level = storedZoom();
  if (level !== 1) void applyZoom(level);
  const onKey = (e: KeyboardEvent) => {
    if (!(e.ctrlKey || e.metaKey)) return;
    const next = zoomForKey(level, e.key);
    if (next === null) return;
    e.preventDefault();
    level = next;
    void applyZoom(level);
  };
  target.addEventListener("keydown", onKey);
  return () => target.removeEventListener("keydown", onKey);
}
