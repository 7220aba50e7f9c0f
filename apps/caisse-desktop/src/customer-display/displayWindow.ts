import { readJsonSetting, writeJsonSetting } from "../platform/storage";
import { createWebviewWindow, type WebviewWindowOptions } from "../platform/webview";
import {
  availableMonitors,
  currentWindow,
  findWindow,
  primaryMonitor,
  windowByLabel,
  type Monitor,
} from "../platform/windows";
import type { UnlistenFn } from "../platform/events";
import {
  CLOSE_WAIT_MS,
  IDENTIFY_SHOWN_MS,
  WINDOW_CREATE_TIMEOUT_MS,
  chooseDisplayMonitor,
  logicalBounds,
  sameGeometry,
  sortMonitors,
  windowedBounds,
  type MonitorInfo,
  type NamedRect,
  type Rect,
} from "./placement";

// The customer display's own window on this computer: opening it on the
// right monitor, keeping it there, following the windowed one, closing it.

export const DISPLAY_WINDOW_LABEL = "customer-display";
export const DISPLAY_PAGE = "customer-display.html";
export const WINDOW_GEOMETRY_KEY = "caisse.customer-display.window";
const FULLSCREEN_TITLE = "Caisse Pelzo";

/** What the placement needs of this device's display preferences. */
export interface DisplayPlacementPrefs {
  enabled: boolean;
  monitor: NamedRect | null;
  placement: "fullscreen" | "window";
}

export type DisplayWindowStatus =
  | { kind: "off" }
  | { kind: "shown"; screen: number }
  | { kind: "windowed" }
  | { kind: "single" }
  | { kind: "missing" }
  | { kind: "choose" };

// ---- status ------------------------------------------------------------------

let status: DisplayWindowStatus = { kind: "off" };
const statusListeners = new Set<(s: DisplayWindowStatus) => void>();

export function getDisplayWindowStatus(): DisplayWindowStatus {
  return status;
}

export function setDisplayWindowStatus(next: DisplayWindowStatus): void {
  if (JSON.stringify(next) === JSON.stringify(status)) return;
  status = next;
  for (const listener of [...statusListeners]) listener(status);
}

export function subscribeDisplayWindowStatus(listener: (s: DisplayWindowStatus) => void): () => void {
  statusListeners.add(listener);
  return () => {
    statusListeners.delete(listener);
  };
}

// ---- saved geometry of the windowed display -------------------------------------

const isInt = (v: unknown): v is number => Number.isInteger(v);
const isPositiveInt = (v: unknown): v is number => Number.isInteger(v) && (v as number) > 0;

export function readWindowGeometry(): Rect | null {
  const v = readJsonSetting<Record<string, unknown>>(WINDOW_GEOMETRY_KEY);
  if (typeof v !== "object" || v === null) return null;
  if (!isInt(v.x) || !isInt(v.y) || !isPositiveInt(v.width) || !isPositiveInt(v.height)) return null;
  return { x: v.x, y: v.y, width: v.width, height: v.height };
}

function writeWindowGeometry(r: Rect): void {
  writeJsonSetting(WINDOW_GEOMETRY_KEY, { x: r.x, y: r.y, width: r.width, height: r.height });
}

// ---- page memory (lost on reload, which is what adoption relies on) -------------

let following: { stops: UnlistenFn[]; geometry: Rect } | null = null;

function stopFollowing(): void {
  following?.stops.forEach((stop) => stop());
  following = null;
}

async function follow(start: Rect): Promise<void> {
  stopFollowing();
  const state = { stops: [] as UnlistenFn[], geometry: { ...start } };
  following = state;
  const display = windowByLabel(DISPLAY_WINDOW_LABEL);
  const stops = await Promise.all([
    // The moved event carries the inner position; the saved one is the outer.
    display.onMoved(() => {
      display.outerPosition().then(
        (p) => {
          if (following !== state) return;
          state.geometry = { ...state.geometry, x: p.x, y: p.y };
          writeWindowGeometry(state.geometry);
        },
        () => undefined,
      );
    }),
    display.onResized((s) => {
      if (following !== state || s.width <= 0 || s.height <= 0) return;
      state.geometry = { ...state.geometry, width: s.width, height: s.height };
      writeWindowGeometry(state.geometry);
    }),
    display.onFocusChanged((focused) => {
      if (!focused) return;
      currentWindow()
        .setFocus()
        .catch((e: unknown) => console.warn("customer display: till refocus failed", e));
    }),
  ]);
  if (following === state) state.stops = stops;
  else stops.forEach((stop) => stop());
}

// ---- monitors -------------------------------------------------------------------

function toInfo(m: Monitor): Omit<MonitorInfo, "number"> {
  return {
    name: m.name,
    x: m.position.x,
    y: m.position.y,
    width: m.size.width,
    height: m.size.height,
    scaleFactor: m.scaleFactor,
  };
}

function toNamed(m: Monitor | null): NamedRect | null {
  return m ? { name: m.name, x: m.position.x, y: m.position.y, width: m.size.width, height: m.size.height } : null;
}

export async function listMonitors(): Promise<{ monitors: MonitorInfo[]; till: NamedRect | null }> {
  const [list, own] = await Promise.all([
    availableMonitors(),
    currentWindow()
      .currentMonitor()
      .catch(() => null),
  ]);
  const till = own ?? (await primaryMonitor().catch(() => null));
  return { monitors: sortMonitors(list.map(toInfo)), till: toNamed(till) };
}

// ---- windows ----------------------------------------------------------------------

function withTimeout<T>(promise: Promise<T>, ms: number, message: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(message)), ms);
    promise.then(
      (v) => {
        clearTimeout(timer);
        resolve(v);
      },
      (e: unknown) => {
        clearTimeout(timer);
        reject(e);
      },
    );
  });
}

/** Creates a window, waits for the host's report, then puts it at `bounds` (physical) and shows it. */
export async function createAndShow(label: string, options: WebviewWindowOptions, bounds: Rect): Promise<void> {
  try {
    const created = createWebviewWindow(label, options);
    // A creation that reports late must not leave an orphan behind.
    created.catch(() => undefined);
    const w = await withTimeout(created, WINDOW_CREATE_TIMEOUT_MS, "window creation timed out");
    await w.setPosition({ x: bounds.x, y: bounds.y });
    await w.setSize({ width: bounds.width, height: bounds.height });
    await w.show();
  } catch (e) {
    await windowByLabel(label)
      .destroy()
      .catch(() => undefined);
    throw e;
  }
}

/** Asks a window to close and waits for it to go, at most CLOSE_WAIT_MS. */
export async function closeAndWait(label: string): Promise<void> {
  if (label === DISPLAY_WINDOW_LABEL) stopFollowing();
  const w = windowByLabel(label);
  let stop: UnlistenFn | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  try {
    await new Promise<void>((resolve) => {
      timer = setTimeout(resolve, CLOSE_WAIT_MS);
      w.onDestroyed(resolve).then(
        (s) => {
          stop = s;
          w.close().catch(() => resolve());
        },
        () => {
          w.close().catch(() => undefined);
        },
      );
    });
  } finally {
    clearTimeout(timer);
    (stop as UnlistenFn | null)?.();
  }
}

function borderless(m: Rect & { scaleFactor: number }, extra: Partial<WebviewWindowOptions> = {}): WebviewWindowOptions {
  return {
    url: DISPLAY_PAGE,
    title: FULLSCREEN_TITLE,
    decorations: false,
    resizable: false,
    focus: false,
    focusable: false,
    skipTaskbar: true,
    visible: false,
    ...logicalBounds(m, m.scaleFactor),
    ...extra,
  };
}

/** A borderless window covering the monitor (not the window manager's full screen, which follows the focus). */
export async function showOnMonitor(m: MonitorInfo): Promise<void> {
  const existing = await findWindow(DISPLAY_WINDOW_LABEL);
  if (existing && !(await existing.isDecorated())) {
    // Where it really is, not where it was put: a window manager can shift it
    // (a monitor unplugged and back), and only a new placement brings it back.
    const [p, s] = await Promise.all([existing.outerPosition(), existing.outerSize()]);
    if (sameGeometry({ x: p.x, y: p.y, width: s.width, height: s.height }, m)) return;
    await existing.setPosition({ x: m.x, y: m.y });
    await existing.setSize({ width: m.width, height: m.height });
    return;
  }
  if (existing) await closeAndWait(DISPLAY_WINDOW_LABEL);
  await createAndShow(DISPLAY_WINDOW_LABEL, borderless(m, { closable: false, minimizable: false }), m);
}

export async function showWindowed(title: string): Promise<void> {
  const existing = await findWindow(DISPLAY_WINDOW_LABEL);
  if (existing && (await existing.isDecorated())) {
    if (!following) {
      // Adopted after a page reload: carry on from where it stands.
      const [p, s] = await Promise.all([existing.outerPosition(), existing.innerSize()]);
      await follow({ x: p.x, y: p.y, width: s.width, height: s.height });
    }
    return;
  }
  if (existing) await closeAndWait(DISPLAY_WINDOW_LABEL);
  const { monitors, till } = await listMonitors();
  const bounds = windowedBounds(readWindowGeometry(), monitors, till);
  if (!bounds) throw new Error("no monitor to open the display window on");
  const rect = { x: bounds.x, y: bounds.y, width: bounds.width, height: bounds.height };
  await createAndShow(
    DISPLAY_WINDOW_LABEL,
    {
      url: DISPLAY_PAGE,
      title,
      decorations: true,
      resizable: true,
      closable: false,
      minimizable: false,
      focus: false,
      focusable: false,
      skipTaskbar: true,
      visible: false,
      ...logicalBounds(rect, bounds.scaleFactor),
    },
    rect,
  );
  writeWindowGeometry(rect);
  await follow(rect);
}

/** Closes the display window without waiting for it to go. */
export async function closeDisplayWindow(): Promise<void> {
  stopFollowing();
  const existing = await findWindow(DISPLAY_WINDOW_LABEL);
  if (existing) await existing.close();
}

export async function placeDisplayWindow(prefs: DisplayPlacementPrefs, title: string): Promise<DisplayWindowStatus> {
  if (prefs.placement === "window") {
    await showWindowed(title);
    return { kind: "windowed" };
  }
  const { monitors, till } = await listMonitors();
  const chosen = chooseDisplayMonitor(prefs.monitor, monitors, till);
  if (chosen) {
    await showOnMonitor(chosen);
    return { kind: "shown", screen: chosen.number };
  }
  await closeDisplayWindow();
  if (monitors.length < 2) return { kind: "single" };
  return prefs.monitor ? { kind: "missing" } : { kind: "choose" };
}

// ---- checks -------------------------------------------------------------------------

let checking = false;
let checkWanted = false;

/** Places the window per the current preferences; overlapping calls fold into one re-run. */
export async function checkDisplayWindow(prefs: () => DisplayPlacementPrefs, title: () => string): Promise<void> {
  if (checking) {
    checkWanted = true;
    return;
  }
  checking = true;
  try {
    do {
      checkWanted = false;
      try {
        const next = await placeDisplayWindow(prefs(), title());
        if (prefs().enabled) setDisplayWindowStatus(next);
        else await closeDisplayWindow();
      } catch (e) {
        console.warn("customer display: monitor check failed", e);
      }
    } while (checkWanted && prefs().enabled);
  } finally {
    checking = false;
    checkWanted = false;
  }
}

// ---- identification ---------------------------------------------------------------

let identifying = false;

/** Shows each monitor's number on it for IDENTIFY_SHOWN_MS; ignored while one runs. */
export async function identifyMonitors(
  monitors: readonly MonitorInfo[],
  labelOf: (m: MonitorInfo) => string,
): Promise<void> {
  if (identifying) return;
  identifying = true;
  const created: string[] = [];
  const results = await Promise.allSettled(
    monitors.map(async (m) => {
      const label = `identify-${m.number}`;
      if (await findWindow(label)) await closeAndWait(label);
      const query = new URLSearchParams({ identify: String(m.number), label: labelOf(m) });
      await createAndShow(label, borderless(m, { url: `${DISPLAY_PAGE}?${query}`, alwaysOnTop: true }), m);
      created.push(label);
    }),
  );
  setTimeout(() => {
    void Promise.allSettled(created.map((label) => windowByLabel(label).close())).then(() => {
      identifying = false;
    });
  }, IDENTIFY_SHOWN_MS);
  const failed = results.find((r): r is PromiseRejectedResult => r.status === "rejected");
  if (failed) throw failed.reason;
}

// ---- browser ------------------------------------------------------------------------

export const BROWSER_WINDOW_NAME = "pelzo-customer-display";

/** In a browser: the display as a pop-up. False when the browser blocked it. */
export function openBrowserDisplay(): boolean {
  try {
    const url = new URL(DISPLAY_PAGE, document.baseURI).href;
    return window.open(url, BROWSER_WINDOW_NAME, "popup") !== null;
  } catch {
    return false;
  }
}

/** Forgets the page memory, as a reload would. */
export function resetDisplayWindowForTest(): void {
  stopFollowing();
  checking = false;
  checkWanted = false;
  identifying = false;
  status = { kind: "off" };
  statusListeners.clear();
}
