import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getLanStatus, setLanStatus, INITIAL_LAN_STATUS } from "../lanStatus";
import { resetDisplayPrefsForTest, saveDisplayPrefs, getDisplayPrefs } from "../prefs";
import { openLanPairing, startLanDisplay } from "./commands";
import { resetLanKeeperForTest, useLanDisplayKeeper } from "./keeper";
import { getLanPageState, resetLanPageStateForTest } from "./pageState";
import { getLanSettings, LAN_SETTINGS_KEY, renewLanSecret, repairLanSettings, resetLanSettingsForTest } from "./settings";

const KEY = "k".repeat(43);
const running = (port: number, extra: Record<string, unknown> = {}) => ({ running: true, port, ip: "10.77.0.2", ipIsPrivate: true, clients: [], pairing: null, ...extra });

let calls: Array<[string, Record<string, unknown> | undefined]>;
let answer: (command: string, args?: Record<string, unknown>) => unknown;
const listeners = new Map<string, (payload: unknown) => void>();

beforeEach(() => {
  localStorage.clear();
  resetLanSettingsForTest();
  resetLanPageStateForTest();
  resetDisplayPrefsForTest();
  resetLanKeeperForTest();
  setLanStatus({ ...INITIAL_LAN_STATUS, clients: [] });
  calls = [];
  answer = () => null;
  listeners.clear();
  window.__CAISSE_SHELL__ = {
    invoke: async (command, args) => {
      calls.push([command, args]);
      const a = answer(command, args);
      if (a instanceof Error || typeof a === "string") throw a;
      return a;
    },
    listen: async (event, handler) => {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    },
  };
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  delete window.__CAISSE_SHELL__;
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("LAN settings", () => {
  it.each([
    ["31-character key", { secret: "a".repeat(31), port: 50000 }, { secret: false, port: 50000 }],
    ["key with padding", { secret: "a".repeat(42) + "=", port: 50000 }, { secret: false, port: 50000 }],
    ["port 80", { secret: KEY, port: 80 }, { secret: true, port: 47815 }],
    ["port 70000", { secret: KEY, port: 70000 }, { secret: true, port: 47815 }],
    ["not an object", "[1]", { secret: false, port: 47815 }],
  ])("repairs a %s and writes it back", (_name, stored, expected) => {
    localStorage.setItem(LAN_SETTINGS_KEY, typeof stored === "string" ? stored : JSON.stringify(stored));
    const settings = getLanSettings();
    expect(settings.port).toBe(expected.port);
    if (expected.secret) expect(settings.secret).toBe(KEY);
    else expect(settings.secret).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(JSON.parse(localStorage.getItem(LAN_SETTINGS_KEY)!)).toEqual(settings);
  });

  it("keeps a valid record untouched and renews the key on demand", () => {
    expect(repairLanSettings({ secret: KEY, port: 50000 })).toEqual({ settings: { secret: KEY, port: 50000 }, repaired: false });
    localStorage.setItem(LAN_SETTINGS_KEY, JSON.stringify({ secret: KEY, port: 50000 }));
    renewLanSecret();
    expect(getLanSettings().secret).not.toBe(KEY);
    expect(JSON.parse(localStorage.getItem(LAN_SETTINGS_KEY)!).secret).toBe(getLanSettings().secret);
  });
});

describe("LAN command wrappers", () => {
  it.each([
    ["LAN_BIND_FAILED: port taken", "bind"],
    [new Error("LAN_BIND_FAILED"), "bind"],
    ["something else", "other"],
    [{ running: "yes" }, "other"],
  ])("a start answering %j records %s", async (result, failure) => {
    answer = () => result;
    expect(await startLanDisplay(KEY, 47815)).toBeNull();
    expect(getLanPageState().startFailure).toBe(failure);
  });

  it("follows a server already running on another port and clears an earlier failure", async () => {
    answer = () => "LAN_BIND_FAILED";
    await startLanDisplay(KEY, 47815);
    answer = () => running(50000);
    expect((await startLanDisplay(KEY, 47815))?.port).toBe(50000);
    expect(getLanPageState()).toEqual({ startFailure: null, addressChanged: true });
    expect(getLanSettings().port).toBe(50000);
  });

  it.each([
    ["LAN_PAIRING_COOLDOWN", { refusal: "cooldown" }],
    ["LAN_NOT_RUNNING", { refusal: "failed" }],
    [{ code: 123456, expiresAtMs: 1 }, { refusal: "failed" }],
    [{ code: "123456", expiresAtMs: 1 }, { pairing: { code: "123456", expiresAtMs: 1 } }],
  ])("opening a pairing answering %j gives %j", async (result, expected) => {
    answer = () => result;
    expect(await openLanPairing()).toEqual(expected);
  });
});

describe("LAN keeper", () => {
  const flush = () => act(async () => {});

  it("stops once after a load with tablets off, and once per switch-off", async () => {
    const { rerender } = renderHook(() => useLanDisplayKeeper());
    await flush();
    rerender();
    await flush();
    expect(calls.map((c) => c[0])).toEqual(["lan_display_stop"]);
    answer = (c) => (c === "lan_display_start" ? running(47815) : null);
    act(() => saveDisplayPrefs({ ...getDisplayPrefs(), tablets: true }));
    await flush();
    expect(getLanStatus().running).toBe(true);
    act(() => saveDisplayPrefs({ ...getDisplayPrefs(), tablets: false }));
    await flush();
    act(() => saveDisplayPrefs({ ...getDisplayPrefs(), tablets: false, enabled: true }));
    await flush();
    expect(calls.map((c) => c[0])).toEqual(["lan_display_stop", "lan_display_start", "lan_display_stop"]);
    expect(getLanStatus()).toEqual(INITIAL_LAN_STATUS);
  });

  it("starts with the stored key, polls every 10 s, takes client events, restarts with a new key and never retries a failed start", async () => {
    vi.useFakeTimers();
    localStorage.setItem(LAN_SETTINGS_KEY, JSON.stringify({ secret: KEY, port: 47815 }));
    saveDisplayPrefs({ ...getDisplayPrefs(), tablets: true });
    answer = (c) => (c === "lan_display_start" || c === "lan_display_status" ? running(47815) : null);
    renderHook(() => useLanDisplayKeeper());
    await flush();
    expect(calls[0]).toEqual(["lan_display_start", { secret: KEY, port: 47815 }]);
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(calls.filter((c) => c[0] === "lan_display_status")).toHaveLength(2);
    act(() => listeners.get("customer-display:lan-clients")!({ clients: [{ id: "a".repeat(24), sinceMs: 5 }] }));
    expect(getLanStatus().clients).toHaveLength(1);
    answer = () => "LAN_BIND_FAILED";
    act(() => renewLanSecret());
    await flush();
    const starts = calls.filter((c) => c[0] === "lan_display_start");
    expect(starts).toHaveLength(2);
    expect(starts[1]![1]!.secret).not.toBe(KEY);
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(calls.filter((c) => c[0] === "lan_display_start")).toHaveLength(2);
    expect(calls.slice(-1)[0]![0]).toBe("lan_display_start");
    expect(getLanPageState().startFailure).toBe("bind");
  });
});
