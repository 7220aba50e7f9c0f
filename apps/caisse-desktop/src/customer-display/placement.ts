// Pure rules of where the customer display goes: which monitor, which
// bounds. Everything here is in physical pixels.

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface MonitorInfo extends Rect {
  name: string | null;
  scaleFactor: number;
  /** 1-based, in the order of `sortMonitors`. */
  number: number;
}

export interface NamedRect extends Rect {
  name: string | null;
}

export const WINDOW_CREATE_TIMEOUT_MS = 5000;
export const CLOSE_WAIT_MS = 2000;
export const CHECK_EVERY_MS = 3000;
export const IDENTIFY_SHOWN_MS = 4000;
export const DEFAULT_WINDOW_SIZE = { width: 1024, height: 768 } as const;
/** How far below the middle of a saved window's top edge the tested point lies. */
const TOP_PROBE_PX = 10;

export function sameGeometry(a: Rect, b: Rect): boolean {
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

// "\\.\DISPLAY1" and the like: Windows gives these to every monitor, so they
// tell nothing about which one it is.
export function isGenericMonitorName(name: string | null): boolean {
  return name !== null && /^\\\\\.\\display\d+$/i.test(name);
}

export function sortMonitors(list: readonly Omit<MonitorInfo, "number">[]): MonitorInfo[] {
  return [...list].sort((a, b) => a.x - b.x || a.y - b.y).map((m, i) => ({ ...m, number: i + 1 }));
}

export function geometryOf(m: NamedRect): NamedRect {
  return { name: m.name, x: m.x, y: m.y, width: m.width, height: m.height };
}

/** The monitor for the full-screen display, or null when none can be chosen. */
export function chooseDisplayMonitor(
  saved: NamedRect | null,
  monitors: readonly MonitorInfo[],
  till: Rect | null,
): MonitorInfo | null {
  if (monitors.length < 2) return null;
  const candidates = till ? monitors.filter((m) => !sameGeometry(m, till)) : [...monitors];
  if (saved) {
    const exact = candidates.find((m) => m.name === saved.name && sameGeometry(m, saved));
    if (exact) return exact;
    const placed = candidates.find((m) => sameGeometry(m, saved));
    if (placed) return placed;
    if (saved.name !== null && !isGenericMonitorName(saved.name)) {
      const named = candidates.filter((m) => m.name === saved.name);
      return named.length === 1 ? named[0] : null;
    }
    return null;
  }
  return candidates.length === 1 ? candidates[0] : null;
}

function contains(m: Rect, x: number, y: number): boolean {
  return x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height;
}

export function centredOn(m: Rect, size: { width: number; height: number }): Rect {
  const width = Math.min(size.width, m.width);
  const height = Math.min(size.height, m.height);
  return {
    x: m.x + Math.round((m.width - width) / 2),
    y: m.y + Math.round((m.height - height) / 2),
    width,
    height,
  };
}

export interface WindowedBounds extends Rect {
  scaleFactor: number;
}

/** Where the windowed display opens: its saved place while that is still on screen. */
export function windowedBounds(
  saved: Rect | null,
  monitors: readonly MonitorInfo[],
  till: Rect | null,
): WindowedBounds | null {
  if (monitors.length === 0) return null;
  const reference = (till && monitors.find((m) => sameGeometry(m, till))) || monitors[0];
  if (saved) {
    const home = monitors.find((m) => contains(m, saved.x + saved.width / 2, saved.y + TOP_PROBE_PX));
    if (home) return { ...saved, scaleFactor: home.scaleFactor };
    return { ...centredOn(reference, saved), scaleFactor: reference.scaleFactor };
  }
  const target = monitors.find((m) => m !== reference) ?? reference;
  const size = {
    width: Math.round(DEFAULT_WINDOW_SIZE.width * target.scaleFactor),
    height: Math.round(DEFAULT_WINDOW_SIZE.height * target.scaleFactor),
  };
  return { ...centredOn(target, size), scaleFactor: target.scaleFactor };
}

/** Bounds in the logical units a new window is created with. */
export function logicalBounds(r: Rect, scaleFactor: number): Rect {
  const s = scaleFactor > 0 ? scaleFactor : 1;
  return {
    x: Math.round(r.x / s),
    y: Math.round(r.y / s),
    width: Math.round(r.width / s),
    height: Math.round(r.height / s),
  };
}

export type Translate = (key: string, options?: Record<string, unknown>) => string;

export function monitorLabel(m: MonitorInfo, till: Rect | null, t: Translate): string {
  const own = till !== null && sameGeometry(m, till);
  const name = own ? t("displaySettings.this_till") : m.name !== null && !isGenericMonitorName(m.name) ? m.name : null;
  const values = { number: m.number, width: m.width, height: m.height };
  return name === null
    ? t("displaySettings.monitor_caption_unnamed", values)
    : t("displaySettings.monitor_caption", { ...values, name });
}

/** The select's value of a monitor. */
export function monitorValue(r: Rect): string {
  return [r.x, r.y, r.width, r.height].join(",");
}
