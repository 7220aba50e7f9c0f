import { invoke } from "./invoke";
import { listen, type UnlistenFn } from "./events";

export interface Position {
  x: number;
  y: number;
}
export interface Size {
  width: number;
  height: number;
}
// Physical pixels unless the unit says logical.
export type Unit = "physical" | "logical";

export interface Monitor {
  name: string | null;
  position: Position;
  size: Size;
  scaleFactor: number;
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function num(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) ? v : 0;
}

// Host answers are checked, not trusted.
export function readMonitor(v: unknown): Monitor | null {
  if (!isRecord(v) || !isRecord(v.position) || !isRecord(v.size)) return null;
  return {
    name: typeof v.name === "string" && v.name !== "" ? v.name : null,
    position: { x: num(v.position.x), y: num(v.position.y) },
    size: { width: num(v.size.width), height: num(v.size.height) },
    scaleFactor: num(v.scaleFactor) > 0 ? num(v.scaleFactor) : 1,
  };
}

function readPosition(v: unknown): Position {
  return isRecord(v) ? { x: num(v.x), y: num(v.y) } : { x: 0, y: 0 };
}

function readSize(v: unknown): Size {
  return isRecord(v) ? { width: num(v.width), height: num(v.height) } : { width: 0, height: 0 };
}

// A window of the application, by label; a null label is the calling
// window itself. Operations on another window need the till's permissions.
export class AppWindow {
  constructor(readonly label: string | null) {}

  private call<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`window.${op}`, this.label === null ? args : { ...args, label: this.label });
  }

  innerPosition(): Promise<Position> {
    return this.call<unknown>("inner_position").then(readPosition);
  }
  outerPosition(): Promise<Position> {
    return this.call<unknown>("outer_position").then(readPosition);
  }
  innerSize(): Promise<Size> {
    return this.call<unknown>("inner_size").then(readSize);
  }
  outerSize(): Promise<Size> {
    return this.call<unknown>("outer_size").then(readSize);
  }
  scaleFactor(): Promise<number> {
    return this.call<unknown>("scale_factor").then((v) => (num(v) > 0 ? num(v) : 1));
  }
  title(): Promise<string> {
    return this.call<string>("title");
  }
  isDecorated(): Promise<boolean> {
    return this.call<boolean>("is_decorated");
  }
  isVisible(): Promise<boolean> {
    return this.call<boolean>("is_visible");
  }
  isFocused(): Promise<boolean> {
    return this.call<boolean>("is_focused");
  }
  isFullscreen(): Promise<boolean> {
    return this.call<boolean>("is_fullscreen");
  }
  isMaximized(): Promise<boolean> {
    return this.call<boolean>("is_maximized");
  }
  isMinimized(): Promise<boolean> {
    return this.call<boolean>("is_minimized");
  }
  isResizable(): Promise<boolean> {
    return this.call<boolean>("is_resizable");
  }
  currentMonitor(): Promise<Monitor | null> {
    return this.call<unknown>("current_monitor").then(readMonitor);
  }

  // A close request: the window's page may still refuse it.
  close(): Promise<void> {
    return this.call<void>("close");
  }
  // Immediate: no close request.
  destroy(): Promise<void> {
    return this.call<void>("destroy");
  }
  setFocus(): Promise<void> {
    return this.call<void>("set_focus");
  }
  show(): Promise<void> {
    return this.call<void>("show");
  }
  setPosition(position: Position, unit: Unit = "physical"): Promise<void> {
    return this.call<void>("set_position", { x: Math.round(position.x), y: Math.round(position.y), unit });
  }
  setSize(size: Size, unit: Unit = "physical"): Promise<void> {
    return this.call<void>("set_size", { width: Math.round(size.width), height: Math.round(size.height), unit });
  }

  // The window's events; a window with a null label cannot be followed.
  onMoved(handler: (position: Position) => void): Promise<UnlistenFn> {
    return this.follow("window:moved", (p) => handler(readPosition(p)));
  }
  onResized(handler: (size: Size) => void): Promise<UnlistenFn> {
    return this.follow("window:resized", (p) => handler(readSize(p)));
  }
  async onFocusChanged(handler: (focused: boolean) => void): Promise<UnlistenFn> {
    const stops = await Promise.all([
      this.follow("window:focus", () => handler(true)),
      this.follow("window:blur", () => handler(false)),
    ]);
    return () => stops.forEach((stop) => stop());
  }
  onDestroyed(handler: () => void): Promise<UnlistenFn> {
    return this.follow("window:destroyed", () => handler());
  }
  onCloseRequested(handler: () => void): Promise<UnlistenFn> {
    return this.follow("window:close-requested", () => handler());
  }

  private follow(event: string, handler: (payload: Record<string, unknown>) => void): Promise<UnlistenFn> {
    const label = this.label;
    if (label === null) return Promise.reject(new Error(`${event}: a window label is needed`));
    return listen<unknown>(event, (payload) => {
      if (isRecord(payload) && payload.label === label) handler(payload);
    });
  }
}

// The calling window.
export function currentWindow(): AppWindow {
  return new AppWindow(null);
}

export function windowByLabel(label: string): AppWindow {
  return new AppWindow(label);
}

export async function windowLabels(): Promise<string[]> {
  const labels = await invoke<unknown>("window.get_all_windows");
  return Array.isArray(labels) ? labels.filter((l): l is string => typeof l === "string") : [];
}

// The window with this label, or null when none is open.
export async function findWindow(label: string): Promise<AppWindow | null> {
  return (await windowLabels()).includes(label) ? new AppWindow(label) : null;
}

export async function availableMonitors(): Promise<Monitor[]> {
  const list = await invoke<unknown>("window.available_monitors");
  return Array.isArray(list) ? list.map(readMonitor).filter((m): m is Monitor => m !== null) : [];
}

export function primaryMonitor(): Promise<Monitor | null> {
  return invoke<unknown>("window.primary_monitor").then(readMonitor);
}

export function monitorFromPoint(x: number, y: number): Promise<Monitor | null> {
  return invoke<unknown>("window.monitor_from_point", { x: Math.round(x), y: Math.round(y) }).then(readMonitor);
}

export function cursorPosition(): Promise<Position | null> {
  return invoke<unknown>("window.cursor_position").then((p) => (isRecord(p) ? readPosition(p) : null));
}
