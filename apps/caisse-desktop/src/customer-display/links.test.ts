import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TRAINING_SESSION_KEY } from "../training";
import { activeDisplayController, getDisplayController, resetDisplayControllerForTest, withDisplay } from "./access";
import { setLanStatus, INITIAL_LAN_STATUS } from "./lanStatus";
import { fanOutLinks, openLanTillLink, openWindowEventLink } from "./links";
import { DISPLAY_PREFS_KEY, getDisplayPrefs, resetDisplayPrefsForTest, saveDisplayPrefs } from "./prefs";

// A host bridge whose listener registrations complete only when told to.
function fakeHost({ failBroadcast = false, os = "linux" } = {}) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const listeners = new Map<string, Set<(p: unknown) => void>>();
  const pending: Array<() => void> = [];
  window.__CAISSE_OS__ = { type: os } as Window["__CAISSE_OS__"];
  window.__CAISSE_SHELL__ = {
    invoke: async (command, args = {}) => {
      calls.push([command, args]);
      if (command === "lan_display_broadcast" && failBroadcast) throw new Error("LAN_FRAME_TOO_LARGE");
      return null;
    },
    listen: (event, fn) =>
      new Promise((resolve) => {
        pending.push(() => {
          const set = listeners.get(event) ?? new Set();
          set.add(fn);
          listeners.set(event, set);
          resolve(() => set.delete(fn));
        });
      }),
  };
  return {
    calls,
    register: async () => {
      pending.splice(0).forEach((complete) => complete());
      await Promise.resolve();
      await Promise.resolve();
    },
    deliver: (event: string, payload: unknown) => listeners.get(event)?.forEach((fn) => fn(payload)),
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
  };
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  resetDisplayPrefsForTest();
  setLanStatus({ ...INITIAL_LAN_STATUS, clients: [] });
});
afterEach(() => {
  resetDisplayControllerForTest();
  delete window.__CAISSE_SHELL__;
  delete window.__CAISSE_OS__;
  vi.restoreAllMocks();
});

describe("display preferences", () => {
  it.each([
    ["nothing stored", null, { enabled: false, monitor: null, placement: "fullscreen", tablets: false }],
    ["not JSON", "{", { enabled: false, monitor: null, placement: "fullscreen", tablets: false }],
    [
      "loose values",
      JSON.stringify({ enabled: "true", tablets: 1, placement: "Window", monitor: { name: 3, x: 0, y: 0, width: 1920, height: 1080 } }),
      { enabled: false, monitor: { name: null, x: 0, y: 0, width: 1920, height: 1080 }, placement: "fullscreen", tablets: false },
    ],
    [
      "a monitor of no size",
      JSON.stringify({ enabled: true, tablets: true, placement: "window", monitor: { name: "HDMI-1", x: 1.5, y: 0, width: 0, height: 1 } }),
      { enabled: true, monitor: null, placement: "window", tablets: true },
    ],
  ])("%s", (_, stored, expected) => {
    if (stored !== null) localStorage.setItem(DISPLAY_PREFS_KEY, stored);
    expect(getDisplayPrefs()).toEqual(expected);
  });

  it("are held after the first read and saved sanitised", () => {
    expect(getDisplayPrefs().tablets).toBe(false);
    localStorage.setItem(DISPLAY_PREFS_KEY, JSON.stringify({ tablets: true }));
    expect(getDisplayPrefs().tablets).toBe(false);
    saveDisplayPrefs({ ...getDisplayPrefs(), tablets: true, placement: "oops" as "window" });
    expect(JSON.parse(localStorage.getItem(DISPLAY_PREFS_KEY)!)).toMatchObject({ tablets: true, placement: "fullscreen" });
  });
});

describe("window-event link", () => {
  it("an unsubscribe before the host registered the listener releases it once registered", async () => {
    const host = fakeHost();
    const link = openWindowEventLink("customer-display", "out", "in");
    const handler = vi.fn();
    const stop = link.subscribe(handler);
    stop();
    await host.register();
    expect(host.listenerCount("in")).toBe(0);
    host.deliver("in", { type: "hello", v: 1 });
    expect(handler).not.toHaveBeenCalled();

    link.subscribe(handler);
    await host.register();
    host.deliver("in", { type: "hello", v: 1 });
    host.deliver("in", "hello");
    expect(handler).toHaveBeenCalledExactlyOnceWith({ type: "hello", v: 1 }, "local");
    link.close();
    expect(host.listenerCount("in")).toBe(0);
  });

  it("a message posted while its listener registers leaves once the listener is there", async () => {
    const host = fakeHost();
    const link = openWindowEventLink("main", "out", "in");
    link.subscribe(vi.fn());
    link.post({ v: 1, type: "hello" });
    await Promise.resolve();
    expect(host.calls.filter(([c]) => c === "event.emit_to")).toEqual([]);
    await host.register();
    await new Promise((r) => setTimeout(r, 0));
    expect(host.listenerCount("in")).toBe(1);
    expect(host.calls.filter(([c]) => c === "event.emit_to")).toEqual([
      ["event.emit_to", { target: "main", event: "out", payload: { v: 1, type: "hello" } }],
    ]);
    link.close();
  });
});

const tabletsOn = () => {
  saveDisplayPrefs({ ...getDisplayPrefs(), tablets: true });
  setLanStatus({ ...INITIAL_LAN_STATUS, clients: [], running: true, port: 47815 });
};

describe("LAN link", () => {
  it("broadcasts one frame per message only while tablets are on and the server runs", () => {
    const host = fakeHost();
    const link = openLanTillLink();
    link.post({ v: 1, type: "hello" });
    saveDisplayPrefs({ ...getDisplayPrefs(), tablets: true });
    link.post({ v: 1, type: "hello" });
    expect(host.calls).toEqual([]);
    tabletsOn();
    link.post({ v: 1, type: "presence" });
    expect(host.calls).toEqual([["lan_display_broadcast", { frame: '{"v":1,"type":"presence"}' }]]);
  });

  it("a refused broadcast is a console warning, not a failure", async () => {
    fakeHost({ failBroadcast: true });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    tabletsOn();
    openLanTillLink().post({ v: 1, type: "presence" });
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith("lan display: broadcast failed"));
  });

  it.each([
    ["a 65-character client id", { client: "a".repeat(65), body: '{"v":1,"type":"presence"}' }],
    ["a client id with a dot", { client: "tab.1", body: '{"v":1,"type":"presence"}' }],
    ["a body that is an array", { client: "tab-1", body: "[]" }],
    ["a body that is a JSON string", { client: "tab-1", body: '"presence"' }],
    ["a body that is not JSON", { client: "tab-1", body: "{v:1" }],
    ["a body already parsed", { client: "tab-1", body: { v: 1, type: "presence" } }],
  ])("drops %s", async (_, payload) => {
    const host = fakeHost();
    tabletsOn();
    const handler = vi.fn();
    openLanTillLink().subscribe(handler);
    await host.register();
    host.deliver("customer-display:lan-to-till", payload);
    expect(handler).not.toHaveBeenCalled();
    host.deliver("customer-display:lan-to-till", { client: "a".repeat(64), body: '{"v":1,"type":"presence"}' });
    expect(handler).toHaveBeenCalledExactlyOnceWith({ v: 1, type: "presence" }, `lan:${"a".repeat(64)}`);
  });

  it("hears nothing while tablets are off", async () => {
    const host = fakeHost();
    const handler = vi.fn();
    openLanTillLink().subscribe(handler);
    await host.register();
    host.deliver("customer-display:lan-to-till", { client: "tab-1", body: '{"v":1,"type":"presence"}' });
    expect(handler).not.toHaveBeenCalled();
  });
});

describe("fan-out", () => {
  it("a throwing link does not stop the others", () => {
    const good = { post: vi.fn(), subscribe: vi.fn(() => () => {}), close: vi.fn() };
    const bad = { post: () => { throw new Error("gone"); }, subscribe: vi.fn(() => () => {}), close: vi.fn() };
    const link = fanOutLinks([bad, good]);
    link.post({ v: 1, type: "hello" });
    expect(good.post).toHaveBeenCalledOnce();
  });
});

describe("controller access", () => {
  it("in training, screens get the fallback and the display the idle screen", () => {
    sessionStorage.setItem(TRAINING_SESSION_KEY, JSON.stringify({ token: "t", supervisorName: "Camille" }));
    const callback = vi.fn(() => "shown");
    expect(withDisplay(callback, "fallback")).toBe("fallback");
    expect(callback).not.toHaveBeenCalled();
    expect(activeDisplayController()).toBeNull();
    expect(getDisplayController()?.currentScreen()).toEqual({ type: "idle" });
  });

  it("inside the host outside training, the LAN link is part of the page's link", async () => {
    const host = fakeHost();
    tabletsOn();
    const c = getDisplayController()!;
    await host.register();
    expect(host.listenerCount("customer-display:lan-to-till")).toBe(1);
    expect(host.listenerCount("customer-display:display-to-till")).toBe(1);
    c.setIdentity({ shop: { name: "S", logoUrl: null }, money: { currency: "EUR", locale: null, legalCountryCode: null } });
    c.idle();
    // Window events leave once the link's listener is registered, a tick later.
    await new Promise((r) => setTimeout(r, 0));
    expect(host.calls.map(([command]) => command).sort()).toEqual(["event.emit_to", "lan_display_broadcast"]);
  });

  it("a mobile device has no controller at all", () => {
    fakeHost({ os: "android" });
    expect(getDisplayController()).toBeNull();
    expect(withDisplay(() => 1, 0)).toBe(0);
  });
});
