import { invoke } from "./invoke";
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
  focus?: boolean;
  focusable?: boolean;
  visible?: boolean;
  alwaysOnTop?: boolean;
  skipTaskbar?: boolean;
  fullscreen?: boolean;
}

// Creates the window; resolves once it exists, rejects with the host's error
// (for instance when the label is taken).
export async function createWebviewWindow(label: string, options: WebviewWindowOptions): Promise<AppWindow> {
  const args: Record<string, unknown> = { label };
  for (const [key, value] of Object.entries(options)) {
    if (value === undefined) continue;
    args[key] = typeof value === "number" ? Math.round(value) : value;
  }
  await invoke<void>("webview.create", args);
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
