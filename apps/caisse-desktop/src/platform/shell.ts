// The host injects this object into every page it serves itself, before the
// page's own scripts. Outside the host it is absent.
export interface ShellBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

// Operating-system facts the host publishes to every page.
export interface OsFacts {
  type: string; // "linux", "windows", "macos", "android", "ios"
  platform: string;
  family: string;
  version: string;
  arch: string;
  eol: string;
  exeExtension: string;
}

declare global {
  interface Window {
    __CAISSE_SHELL__?: ShellBridge;
    __CAISSE_OS__?: OsFacts;
  }
}

function shell(): ShellBridge | undefined {
  try {
    const s = globalThis.window?.__CAISSE_SHELL__;
    return s && typeof s.invoke === "function" ? s : undefined;
  } catch {
    return undefined;
  }
}

function osType(): string | null {
  try {
    return globalThis.window?.__CAISSE_OS__?.type ?? null;
  } catch {
    return null;
  }
}

export function isInsideShell(): boolean {
  return shell() !== undefined;
}

export function mobilePlatform(): "android" | "ios" | null {
  if (!isInsideShell()) return null;
  const t = osType();
  return t === "android" || t === "ios" ? t : null;
}

export function isMobileDevice(): boolean {
  return mobilePlatform() !== null;
}

export function hasSystemPrinting(): boolean {
  if (!isInsideShell()) return false;
  const t = osType();
  return t === "linux" || t === "macos";
}

export function shellBridge(): ShellBridge | undefined {
  return shell();
}
