import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PendingUpdate } from "./service";

const service = vi.hoisted(() => ({
  checkForUpdate: vi.fn<() => Promise<PendingUpdate | null>>(),
  appVersion: vi.fn<() => Promise<string>>(),
}));
vi.mock("./service", () => service);

import { useAppUpdate } from "./useAppUpdate";

const release = (install: PendingUpdate["install"] = async () => undefined): PendingUpdate => ({
  version: "1.115.0",
  currentVersion: "1.114.0",
  notes: null,
  notesHistory: [],
  install,
});
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  service.checkForUpdate.mockReset();
  service.appVersion.mockReset();
  service.appVersion.mockResolvedValue("1.114.0");
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__CAISSE_SHELL__;
  delete window.__CAISSE_OS__;
});

describe("useAppUpdate", () => {
  it("reads the installed version once, null outside the host", async () => {
    service.appVersion.mockRejectedValue(new Error("app.version: not running inside the application"));
    const { result } = renderHook(() => useAppUpdate());
    await advance(0);
    expect(result.current).toMatchObject({ status: "idle", pending: null, progress: null, installedVersion: null });
    expect(service.checkForUpdate).not.toHaveBeenCalled();
  });

  it.each([
    [{}, "error"],
    [{ silent: true }, "idle"],
  ])("a failed check %j ends in %s and drops the pending release", async (options, status) => {
    service.checkForUpdate.mockResolvedValueOnce(release()).mockRejectedValueOnce(new Error("offline"));
    const { result } = renderHook(() => useAppUpdate());
    await act(() => result.current.check());
    expect(result.current.status).toBe("available");
    await act(() => result.current.check(options));
    expect(result.current).toMatchObject({ status, pending: null });
  });

  it("reports progress while installing; a failed install keeps the release for another try", async () => {
    let fail: (e: Error) => void = () => undefined;
    const install = vi.fn(async (onProgress: (p: number | null) => void) => {
      onProgress(null);
      onProgress(40);
      await new Promise<void>((_, reject) => (fail = reject));
    });
    service.checkForUpdate.mockResolvedValue(release(install));
    const { result } = renderHook(() => useAppUpdate());
    await act(() => result.current.check());
    act(() => {
      void result.current.install();
    });
    await advance(0);
    expect(result.current).toMatchObject({ status: "installing", progress: 40 });
    await act(async () => fail(new Error("UPDATE_ALREADY_RUNNING")));
    expect(result.current).toMatchObject({ status: "error", pending: { version: "1.115.0" } });
    act(() => {
      void result.current.install();
    });
    expect(install).toHaveBeenCalledTimes(2);
    expect(result.current.status).toBe("installing");
  });

  it("mandatory: checks at once, then every 30 s while nothing is found", async () => {
    service.checkForUpdate.mockRejectedValueOnce(new Error("offline")).mockResolvedValueOnce(null).mockResolvedValue(release());
    const { result } = renderHook(() => useAppUpdate({ mandatory: true }));
    await advance(0);
    expect(result.current.status).toBe("error");
    await advance(29_999);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(result.current.status).toBe("up_to_date");
    await advance(30_000);
    expect(result.current.status).toBe("available");
    await advance(120_000);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(3);
  });

  it("on a tablet never asks the host: releases come from the store", async () => {
    window.__CAISSE_SHELL__ = { invoke: vi.fn(), listen: vi.fn() };
    window.__CAISSE_OS__ = { type: "android" } as NonNullable<Window["__CAISSE_OS__"]>;
    const { result } = renderHook(() => useAppUpdate({ mandatory: true }));
    await advance(60_000);
    await act(() => result.current.check({ quiet: true }));
    expect(service.checkForUpdate).not.toHaveBeenCalled();
    expect(result.current.status).toBe("idle");
  });
});
