import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PendingUpdate } from "./service";

const service = vi.hoisted(() => ({
  checkForUpdate: vi.fn<() => Promise<PendingUpdate | null>>(),
  appVersion: vi.fn(async () => "1.114.0"),
}));
vi.mock("./service", () => service);

import { SNOOZE_KEY } from "./snooze";
import { forgetPageState, useUpdatePrompt, type UpdatePromptInput } from "./useUpdatePrompt";

const HOUR = 3_600_000;
const NOW = Date.parse("2026-12-26T09:00:00Z");

function release(version: string, install: PendingUpdate["install"] = vi.fn(async () => undefined)): PendingUpdate {
  return { version, currentVersion: "1.114.0", notes: null, notesHistory: [], install };
}

// Lets answered promises and due timers run.
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

function mount(input: Partial<UpdatePromptInput> = {}) {
  let listener: (() => void) | null = null;
  const onAvailable = vi.fn((l: () => void) => {
    listener = l;
    return () => {
      listener = null;
    };
  });
  const initialProps = { signedIn: true, calm: true, blocked: false, onAvailable, ...input };
  const view = renderHook((props: UpdatePromptInput) => useUpdatePrompt(props), { initialProps });
  return {
    ...view,
    rerender: (props: Partial<UpdatePromptInput>) => view.rerender({ ...initialProps, ...props }),
    announce: () => act(() => listener?.()), subscribed: () => listener !== null };
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  localStorage.clear();
  forgetPageState();
  service.checkForUpdate.mockReset();
  service.checkForUpdate.mockResolvedValue(release("1.115.0"));
});
afterEach(() => vi.useRealTimers());

describe("background checks", () => {
  it("checks at sign-in and merges announcements within 30 s into one check 30 s after the last", async () => {
    const view = mount();
    await advance(0);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(1);
    for (let i = 0; i < 10; i++) {
      await advance(500);
      view.announce();
    }
    await advance(30_000 - 5_000 - 1);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(2);
    // The window now counts from the deferred check's start.
    view.announce();
    await advance(0);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(2);
    await advance(30_000);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(3);
  });

  it("checks every six hours while signed in; signing out stops the timer, the subscription and a deferred check", async () => {
    const view = mount();
    await advance(0);
    await advance(6 * HOUR);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(2);
    view.announce(); // deferred: inside the window
    view.rerender({ signedIn: false });
    expect(view.subscribed()).toBe(false);
    await advance(12 * HOUR);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(2);
    // Signing in again checks at once: the last check is long past.
    view.rerender({ signedIn: true, calm: true });
    await advance(0);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(3);
  });

  it("the last check's time outlives the signed-in frame: signing in again soon waits for the window", async () => {
    const first = mount();
    await advance(10_000);
    first.unmount();
    const second = mount();
    await advance(0);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(1);
    await advance(20_000);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(2);
    second.unmount();
  });

  it("a failed or empty quiet check closes nothing it should not, and clears a release no longer offered", async () => {
    const view = mount();
    await advance(0);
    expect(view.result.current.open).toBe(true);
    service.checkForUpdate.mockRejectedValueOnce(new Error("offline"));
    view.announce();
    await advance(30_000);
    expect(view.result.current.pending?.version).toBe("1.115.0");
    service.checkForUpdate.mockResolvedValueOnce(null);
    await advance(6 * HOUR);
    expect(view.result.current).toMatchObject({ pending: null, open: false, badgeVisible: false, status: "up_to_date" });
  });

  it("a quiet check never replaces a release that is installing", async () => {
    let finish: () => void = () => undefined;
    const install = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    service.checkForUpdate.mockResolvedValue(release("1.115.0", install));
    const view = mount();
    await advance(0);
    act(() => view.result.current.install());
    await advance(0);
    service.checkForUpdate.mockResolvedValue(null);
    await advance(6 * HOUR);
    expect(service.checkForUpdate).toHaveBeenCalledTimes(1);
    expect(view.result.current).toMatchObject({ installing: true, open: true, status: "installing" });
    finish();
  });
});

describe("opening the prompt", () => {
  it.each<[string, Partial<UpdatePromptInput>, boolean, boolean]>([
    ["calm ticket", {}, true, false],
    ["sale under way", { calm: false }, false, true],
    ["blocked till", { blocked: true }, false, false],
    ["blocked and busy", { blocked: true, calm: false }, false, false],
  ])("%s: prompt and badge", async (_, input, open, badge) => {
    const view = mount(input);
    await advance(0);
    expect([view.result.current.open, view.result.current.badgeVisible]).toEqual([open, badge]);
  });

  it("during a sale the badge opens the prompt, whose install waits for a calm ticket", async () => {
    const install = vi.fn(async () => undefined);
    service.checkForUpdate.mockResolvedValue(release("1.115.0", install));
    const view = mount({ calm: false });
    await advance(0);
    act(() => view.result.current.openPrompt());
    expect(view.result.current).toMatchObject({ open: true, badgeVisible: false, installBlocked: true });
    act(() => view.result.current.install());
    expect(install).not.toHaveBeenCalled();
    view.rerender({ signedIn: true, calm: true });
    act(() => view.result.current.install());
    await advance(0);
    expect(install).toHaveBeenCalledTimes(1);
  });

  it("drops the opened-by-hand mark when another release replaces the pending one", async () => {
    const view = mount({ calm: false });
    await advance(0);
    act(() => view.result.current.openPrompt());
    service.checkForUpdate.mockResolvedValue(release("1.116.0"));
    await advance(6 * HOUR);
    expect(view.result.current).toMatchObject({ open: false, badgeVisible: true });
  });
});

describe("snooze", () => {
  it("later keeps the prompt closed four hours for its own release only", async () => {
    const view = mount();
    await advance(0);
    act(() => view.result.current.later());
    expect(view.result.current).toMatchObject({ open: false, badgeVisible: true });
    expect(JSON.parse(localStorage.getItem(SNOOZE_KEY) ?? "")).toEqual({
      version: "1.115.0",
      until: Date.now() + 4 * HOUR,
    });
    await advance(4 * HOUR - 60_000);
    expect(view.result.current.open).toBe(false);
    // The minute clock notices the end of the snooze.
    await advance(60_000);
    expect(view.result.current.open).toBe(true);
  });

  it("a newer release is not snoozed by an older snooze", async () => {
    const view = mount();
    await advance(0);
    act(() => view.result.current.later());
    service.checkForUpdate.mockResolvedValue(release("1.116.0"));
    view.announce();
    await advance(30_000);
    expect(view.result.current).toMatchObject({ open: true, pending: { version: "1.116.0" } });
  });

  it.each([
    ["a snooze kept from before the restart", JSON.stringify({ version: "1.115.0", until: NOW + HOUR }), false],
    ["a snooze that has ended", JSON.stringify({ version: "1.115.0", until: NOW - 1 }), true],
    ["not JSON", "{", true],
    ["a version that is not text", JSON.stringify({ version: 1115, until: NOW + HOUR }), true],
    ["an until that is not a number", JSON.stringify({ version: "1.115.0", until: "tomorrow" }), true],
  ])("stored %s", async (_, stored, open) => {
    localStorage.setItem(SNOOZE_KEY, stored);
    const view = mount();
    await advance(0);
    expect(view.result.current.open).toBe(open);
  });

  it("a snooze that cannot be stored still holds for the page", async () => {
    const view = mount();
    await advance(0);
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    act(() => view.result.current.later());
    setItem.mockRestore();
    expect(view.result.current.open).toBe(false);
    // Signing out and in again keeps it for the page.
    view.unmount();
    const again = mount();
    await advance(30_000);
    expect(again.result.current).toMatchObject({ open: false, badgeVisible: true });
  });

  it("later does nothing while installing", async () => {
    const install = vi.fn(() => new Promise<void>(() => undefined));
    service.checkForUpdate.mockResolvedValue(release("1.115.0", install));
    const view = mount();
    await advance(0);
    act(() => view.result.current.install());
    act(() => view.result.current.later());
    expect(view.result.current.open).toBe(true);
    expect(localStorage.getItem(SNOOZE_KEY)).toBeNull();
  });
});
