import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { INITIAL_LAN_STATUS, setLanStatus } from "../lanStatus";
import { LAN_SETTINGS_KEY, resetLanSettingsForTest } from "./settings";
import { DIALOG_POLL_MS, formatCountdown, useLanPairing } from "./useLanPairing";

const KEY = "q".repeat(43);
const NOW = Date.parse("2026-12-26T10:00:00Z");
let calls: string[];
let status: Record<string, unknown>;
let pairingAnswer: () => Promise<unknown>;

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  localStorage.setItem(LAN_SETTINGS_KEY, JSON.stringify({ secret: KEY, port: 47815 }));
  resetLanSettingsForTest();
  setLanStatus({ ...INITIAL_LAN_STATUS, clients: [] });
  calls = [];
  status = { running: true, port: 47815, ip: "10.77.0.2", ipIsPrivate: true, clients: [], pairing: { expiresAtMs: NOW + 90_000 } };
  pairingAnswer = async () => ({ code: "042917", expiresAtMs: NOW + 90_000 });
  window.__CAISSE_SHELL__ = {
    invoke: async (command) => {
      calls.push(command);
      if (command === "lan_display_status") return status;
      if (command === "lan_display_open_pairing") return pairingAnswer();
      return null;
    },
    listen: async () => () => {},
  };
});
afterEach(() => {
  delete window.__CAISSE_SHELL__;
  vi.useRealTimers();
});

const tick = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

describe("pairing dialog model", () => {
  it("shows the link, the address and the code with its countdown until the expiry, then offers a new code", async () => {
    const { result } = renderHook(() => useLanPairing());
    await tick(0);
    expect(result.current.address).toBe("http://10.77.0.2:47815");
    expect(result.current.link).toBe(`http://10.77.0.2:47815/ecran#k=${KEY}`);
    expect(result.current.code).toBe("042917");
    expect(formatCountdown(result.current.secondsLeft!)).toBe("1:30");
    await tick(80_500);
    expect(formatCountdown(result.current.secondsLeft!)).toBe("0:10");
    await tick(10_000);
    expect(result.current.code).toBeNull();
    expect(result.current.opening).toBe(false);
  });

  it("drops the code once the host no longer shows the pairing (a device used it)", async () => {
    const { result } = renderHook(() => useLanPairing());
    await tick(1000);
    expect(result.current.code).toBe("042917");
    status = { ...status, pairing: null, clients: [{ id: "a".repeat(24), sinceMs: NOW }] };
    await tick(1000);
    expect(result.current.code).toBeNull();
  });

  it("closes a pairing whose code arrives after the dialog closed, and one it opened when it closes", async () => {
    let release!: (v: unknown) => void;
    pairingAnswer = () => new Promise((r) => (release = r));
    const early = renderHook(() => useLanPairing());
    early.unmount();
    expect(calls).not.toContain("lan_display_close_pairing");
    release({ code: "111111", expiresAtMs: NOW + 90_000 });
    await tick(0);
    expect(calls.filter((c) => c === "lan_display_close_pairing")).toHaveLength(1);

    pairingAnswer = async () => ({ code: "222222", expiresAtMs: NOW + 90_000 });
    const later = renderHook(() => useLanPairing());
    await tick(0);
    later.unmount();
    expect(calls.filter((c) => c === "lan_display_close_pairing")).toHaveLength(2);
  });

  // A small host: the status tells the pairing as it stands when asked.
  function hostWith(pairingAtOpen: { expiresAtMs: number } | null, afterOpen?: () => void) {
    const host = { pairing: pairingAtOpen, held: [] as (() => void)[], holdStatus: false };
    pairingAnswer = async () => {
      host.pairing = { expiresAtMs: NOW + 300_000 };
      afterOpen?.();
      return { code: "042917", expiresAtMs: NOW + 300_000 };
    };
    window.__CAISSE_SHELL__!.invoke = async (command: string) => {
      calls.push(command);
      if (command === "lan_display_open_pairing") return pairingAnswer();
      if (command !== "lan_display_status") return null;
      const answer = { ...status, pairing: host.pairing };
      return host.holdStatus ? new Promise((r) => host.held.push(() => r(answer))) : answer;
    };
    return host;
  }

  it.each([
    ["a device used it", null],
    ["another code replaced it", { expiresAtMs: NOW + 200_000 }],
  ])("ends the code at the first status after it came when %s before any poll saw it", async (_, after) => {
    // The tablet pairs as soon as the code is out, before the dialog's next poll.
    const host = hostWith(null, () => queueMicrotask(() => (host.pairing = after)));
    const { result } = renderHook(() => useLanPairing());
    await tick(DIALOG_POLL_MS);
    expect(calls).toContain("lan_display_open_pairing");
    expect(result.current.code).toBeNull();
    expect(result.current.secondsLeft).toBeNull();
    expect(result.current.opening).toBe(false);
  });

  it.each([
    ["no pairing yet", null],
    ["an earlier code about to expire", { expiresAtMs: NOW + 500 }],
  ])("keeps the new code when a status asked before it came answers after it, showing %s", async (_, before) => {
    const host = hostWith(before);
    host.holdStatus = true;
    const { result } = renderHook(() => useLanPairing());
    await tick(0);
    expect(result.current.code).toBe("042917");
    host.holdStatus = false;
    // The status asked at the opening, before the code came, answers only now.
    host.held.shift()!();
    await tick(0);
    expect(result.current.code).toBe("042917");
    expect(formatCountdown(result.current.secondsLeft!)).toBe("5:00");
    host.held.forEach((release) => release());
    await tick(DIALOG_POLL_MS);
    expect(result.current.code).toBe("042917");
    expect(formatCountdown(result.current.secondsLeft!)).toBe("4:59");
    host.pairing = null;
    await tick(DIALOG_POLL_MS);
    expect(result.current.code).toBeNull();
  });
});
