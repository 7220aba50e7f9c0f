import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  WINDOW_GEOMETRY_KEY,
  checkDisplayWindow,
  createAndShow,
  getDisplayWindowStatus,
  identifyMonitors,
  openBrowserDisplay,
  placeDisplayWindow,
  resetDisplayWindowForTest,
  showWindowed,
  type DisplayPlacementPrefs,
} from "./displayWindow";

// A small stand-in for the host's window bridge: windows by label, monitors,
// and the events the host sends (creation reports, moves, destruction).
interface FakeWindow {
  options: Record<string, unknown>;
  position: { x: number; y: number };
  size: { width: number; height: number };
  shown: boolean;
}

function fakeHost(monitors: { name: string; x: number; y: number; width: number; height: number }[]) {
  const windows = new Map<string, FakeWindow>();
  const listeners = new Map<string, Set<(p: unknown) => void>>();
  const calls: string[] = [];
  const host = { windows, calls, monitors, hangCreation: false, frame: 30 };
  const deliver = (event: string, payload: unknown) => listeners.get(event)?.forEach((fn) => fn(payload));
  const win = (label: unknown) => {
    const w = windows.get(String(label));
    if (!w) throw `window not found: ${String(label)}`;
    return w;
  };
  window.__CAISSE_SHELL__ = {
    invoke: async (cmd, args: Record<string, unknown> = {}) => {
      calls.push(`${cmd}${args.label ? ` ${String(args.label)}` : ""}`);
      switch (cmd) {
        case "webview.create": {
          const label = String(args.label);
          if (windows.has(label)) throw `a window labelled ${label} already exists`;
          windows.set(label, {
            options: args,
            position: { x: Number(args.x), y: Number(args.y) },
            size: { width: Number(args.width), height: Number(args.height) },
            shown: false,
          });
          if (!host.hangCreation) setTimeout(() => deliver("webview:created", { label }), 0);
          return null;
        }
        case "window.get_all_windows":
          return ["main", ...windows.keys()];
        case "window.available_monitors":
          return host.monitors.map((m) => ({
            name: m.name,
            position: { x: m.x, y: m.y },
            size: { width: m.width, height: m.height },
            scaleFactor: 1,
          }));
        case "window.current_monitor":
          return {
            name: host.monitors[0].name,
            position: { x: host.monitors[0].x, y: host.monitors[0].y },
            size: { width: host.monitors[0].width, height: host.monitors[0].height },
            scaleFactor: 1,
          };
        case "window.is_decorated":
          return win(args.label).options.decorations !== false;
        case "window.set_position":
          win(args.label).position = { x: Number(args.x), y: Number(args.y) };
          return null;
        case "window.set_size":
          win(args.label).size = { width: Number(args.width), height: Number(args.height) };
          return null;
        case "window.show":
          win(args.label).shown = true;
          return null;
        case "window.outer_position": {
          const w = win(args.label);
          const frame = w.options.decorations === false ? 0 : host.frame;
          return { x: w.position.x, y: w.position.y - frame };
        }
        case "window.outer_size": {
          const w = win(args.label);
          const frame = w.options.decorations === false ? 0 : host.frame;
          return { width: w.size.width, height: w.size.height + frame };
        }
        case "window.inner_size":
          return win(args.label).size;
        case "window.close":
        case "window.destroy": {
          const label = String(args.label);
          if (!windows.delete(label)) throw `window not found: ${label}`;
          setTimeout(() => deliver("window:destroyed", { label }), 0);
          return null;
        }
        case "window.set_focus":
          return null;
      }
      throw `unexpected ${cmd}`;
    },
    listen: async (event, fn) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(fn);
      return () => listeners.get(event)?.delete(fn);
    },
  };
  return Object.assign(host, { deliver });
}

const tillScreen = { name: "HDMI-1", x: 0, y: 0, width: 1920, height: 1080 };
const customer = { name: "DP-1", x: 1920, y: 0, width: 1280, height: 1024 };
const prefs = (p: Partial<DisplayPlacementPrefs> = {}): DisplayPlacementPrefs => ({
  enabled: true,
  monitor: null,
  placement: "fullscreen",
  ...p,
});

describe("the display window", () => {
  beforeEach(() => {
    resetDisplayWindowForTest();
    localStorage.clear();
  });
  afterEach(() => {
    vi.useRealTimers();
    delete window.__CAISSE_SHELL__;
  });

  it("gives up on a window that never reports, and closes what was half made", async () => {
    vi.useFakeTimers();
    const host = fakeHost([tillScreen, customer]);
    host.hangCreation = true;
    const shown = createAndShow("customer-display", { url: "customer-display.html" }, customer);
    const outcome = shown.catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(5000);
    expect(await outcome).toBe("window creation timed out");
    expect(host.windows.has("customer-display")).toBe(false);
  });

  it("opens borderless on the customer's monitor, moves it in place, closes it when unplugged", async () => {
    const host = fakeHost([tillScreen, customer]);
    expect(await placeDisplayWindow(prefs(), "t")).toEqual({ kind: "shown", screen: 2 });
    const w = host.windows.get("customer-display")!;
    expect(w.options).toMatchObject({
      decorations: false,
      focusable: false,
      title: "Caisse Pelzo",
      skipTaskbar: true,
      closable: false,
      minimizable: false,
    });
    expect([w.position, w.size, w.shown]).toEqual([{ x: 1920, y: 0 }, { width: 1280, height: 1024 }, true]);

    // A resolution change: the same window follows, no new one.
    host.monitors[1] = { ...customer, width: 1024, height: 768 };
    host.calls.length = 0;
    expect(await placeDisplayWindow(prefs({ monitor: customer }), "t")).toEqual({ kind: "shown", screen: 2 });
    expect(host.calls).not.toContain("webview.create customer-display");
    expect(host.windows.get("customer-display")!.size).toEqual({ width: 1024, height: 768 });

    // Where it should be: an unchanged monitor moves nothing.
    host.calls.length = 0;
    await placeDisplayWindow(prefs({ monitor: customer }), "t");
    expect(host.calls.filter((c) => c.startsWith("window.set_"))).toEqual([]);

    // Shifted or shrunk by the window manager: the next check puts the same window back.
    for (const moved of [{ position: { x: 1728, y: 0 } }, { size: { width: 1024, height: 700 } }]) {
      Object.assign(host.windows.get("customer-display")!, moved);
      host.calls.length = 0;
      expect(await placeDisplayWindow(prefs({ monitor: customer }), "t")).toEqual({ kind: "shown", screen: 2 });
      expect(host.calls).not.toContain("webview.create customer-display");
      const back = host.windows.get("customer-display")!;
      expect([back.position, back.size]).toEqual([{ x: 1920, y: 0 }, { width: 1024, height: 768 }]);
    }

    host.monitors.pop();
    expect(await placeDisplayWindow(prefs({ monitor: customer }), "t")).toEqual({ kind: "single" });
    expect(host.windows.has("customer-display")).toBe(false);
    host.monitors.push({ ...customer, name: "DP-2", x: 3000 }, { ...customer, name: "DP-3", x: 5000 });
    expect(await placeDisplayWindow(prefs({ monitor: customer }), "t")).toEqual({ kind: "missing" });
    expect(await placeDisplayWindow(prefs(), "t")).toEqual({ kind: "choose" });
  });

  it("folds checks asked for while one runs into a single re-run", async () => {
    const host = fakeHost([tillScreen, customer]);
    const p = () => prefs();
    await Promise.all([checkDisplayWindow(p, () => "t"), checkDisplayWindow(p, () => "t"), checkDisplayWindow(p, () => "t")]);
    expect(host.calls.filter((c) => c === "window.available_monitors")).toHaveLength(2);
    expect(host.calls.filter((c) => c.startsWith("webview.create"))).toHaveLength(1);
    expect(getDisplayWindowStatus()).toEqual({ kind: "shown", screen: 2 });
  });

  it("remembers the windowed display's outer position and inner size, and adopts it after a reload", async () => {
    const host = fakeHost([tillScreen, customer]);
    await showWindowed("Écran client");
    const w = host.windows.get("customer-display")!;
    expect(w.options).toMatchObject({ title: "Écran client", decorations: true, closable: false, minimizable: false });
    // 1024×768 centred on the customer's monitor.
    expect(JSON.parse(localStorage.getItem(WINDOW_GEOMETRY_KEY)!)).toEqual({ x: 2048, y: 128, width: 1024, height: 768 });

    w.position = { x: 2100, y: 230 };
    host.deliver("window:moved", { label: "customer-display", x: 2100, y: 230 });
    host.deliver("window:resized", { label: "customer-display", width: 800, height: 600 });
    host.deliver("window:resized", { label: "customer-display", width: 0, height: 0 });
    await new Promise((r) => setTimeout(r, 0));
    expect(JSON.parse(localStorage.getItem(WINDOW_GEOMETRY_KEY)!)).toEqual({ x: 2100, y: 200, width: 800, height: 600 });

    resetDisplayWindowForTest();
    host.calls.length = 0;
    await showWindowed("Écran client");
    expect(host.calls).not.toContain("webview.create customer-display");
    w.position = { x: 2000, y: 100 };
    host.deliver("window:moved", { label: "customer-display", x: 2000, y: 100 });
    await new Promise((r) => setTimeout(r, 0));
    expect(JSON.parse(localStorage.getItem(WINDOW_GEOMETRY_KEY)!)).toMatchObject({ x: 2000, y: 70 });
  });

  it("identifies every monitor at once and closes the windows 4 s later", async () => {
    vi.useFakeTimers();
    const host = fakeHost([tillScreen, customer]);
    const monitors = [
      { ...tillScreen, scaleFactor: 1, number: 1 },
      { ...customer, scaleFactor: 1, number: 2 },
    ];
    const done = identifyMonitors(monitors, (m) => `Écran ${m.number}`);
    await vi.advanceTimersByTimeAsync(10);
    await done;
    expect([...host.windows.keys()]).toEqual(["identify-1", "identify-2"]);
    expect(host.windows.get("identify-2")!.options).toMatchObject({
      url: "customer-display.html?identify=2&label=%C3%89cran+2",
      alwaysOnTop: true,
    });
    await identifyMonitors(monitors, () => "again"); // ignored while one runs
    await vi.advanceTimersByTimeAsync(4000);
    expect(host.windows.size).toBe(0);
  });
});

describe("the display in a browser", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["a window", () => ({}) as Window, true],
    ["null from a blocker", () => null, false],
    ["a throw", () => {
      throw new Error("blocked");
    }, false],
  ])("opening answers whether the browser gave %s", (_, open, expected) => {
    const spy = vi.spyOn(window, "open").mockImplementation(open as typeof window.open);
    expect(openBrowserDisplay()).toBe(expected);
    expect(spy).toHaveBeenCalledWith(new URL("customer-display.html", document.baseURI).href, "pelzo-customer-display", "popup");
  });
});
