import { invoke, listen } from "./invoke";
import { AppWindow, type Position, type Size } from "./windows";

// What a new web-view window is made with; position and size in logical
// pixels. The page is one of the interface's own ("customer-display.html",
// with a query if needed).
export interface WebviewWindowOptions {
  url: string;
  title?: string;
  x?: number;
  y?: number;
  width?: number;
  height?: number;
  decorations?: boolean;
  resizable?: boolean;
  closable?: boolean;
  minimizable?: boolean;
  maximizable?: boolean;
  /** Takes the focus when first shown. */
  focus?: boolean;
  /** May take the focus at all; false also rules out focus on showing. */
  focusable?: boolean;
  visible?: boolean;
  alwaysOnTop?: boolean;
  skipTaskbar?: boolean;
  fullscreen?: boolean;
}

// Creates the window; resolves once the host reports it created, rejects with
// the host's error (for instance when the label is taken). It never settles
// when no report comes: callers put their own time limit on it.
export async function createWebviewWindow(label: string, options: WebviewWindowOptions): Promise<AppWindow> {
  const args: Record<string, unknown> = { label };
  for (const [key, value] of Object.entries(options)) {
    if (value === undefined) continue;
    args[key] = typeof value === "number" ? Math.round(value) : value;
  }
  let report: { resolve: () => void; reject: (e: Error) => void } | null = null;
  const reported = new Promise<void>((resolve, reject) => {
    report = { resolve, reject };
  });
  const ours = (p: unknown): p is Record<string, unknown> =>
    typeof p === "object" && p !== null && (p as Record<string, unknown>).label === label;
  const stops = await Promise.all([
    listen("webview:created", (p) => ours(p) && report?.resolve()),
    listen("webview:error", (p) => ours(p) && report?.reject(new Error(String(p.error)))),
  ]);
  try {
    await Promise.all([invoke<void>("webview.create", args), reported]);
  } finally {
    stops.forEach((stop) => stop());
  }
  return new AppWindow(label);
}

export async function webviewLabels(): Promise<string[]> {
  const labels = await invoke<unknown>("webview.get_all");
  return Array.isArray(labels) ? labels.filter((l): l is string => typeof l === "string") : [];
}

export function webviewPosition(label?: string): Promise<Position> {
  return invoke<Position>("webview.position", label === undefined ? {} : { label });
}

export function webviewSize(label?: string): Promise<Size> {
  return invoke<Size>("webview.size", label === undefined ? {} : { label });
}

// The calling page's zoom level (1 is 100 %).
export function setWebviewZoom(value: number): Promise<void> {
  return invoke<void>("webview.set_zoom", { value });
}
