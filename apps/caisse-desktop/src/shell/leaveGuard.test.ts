import { afterEach, describe, expect, it, vi } from "vitest";

type Guard = typeof import("./leaveGuard");
type Flag = typeof import("../api/updateRequired");

// The update flag is page-wide and sticky: each test gets a fresh page.
async function fresh(): Promise<Guard & Flag> {
  vi.resetModules();
  return { ...(await import("./leaveGuard")), ...(await import("../api/updateRequired")) };
}

describe("leave guard", () => {
  afterEach(() => vi.resetModules());

  it("leaves at once when nothing is unsaved", async () => {
    const g = await fresh();
    const proceed = vi.fn();
    g.guardedLeave(proceed);
    expect(proceed).toHaveBeenCalledOnce();
  });

  it("waits for the answer while a blocker is held: stay drops the leave, leave runs it", async () => {
    const g = await fresh();
    g.setLeaveBlocker("settings", true);
    const first = vi.fn();
    g.guardedLeave(first);
    expect(first).not.toHaveBeenCalled();
    g.cancelLeave();
    expect(first).not.toHaveBeenCalled();
    const second = vi.fn();
    g.guardedLeave(second);
    g.confirmLeave();
    expect(second).toHaveBeenCalledOnce();
    // Confirming let the unsaved work go: the next leave is free.
    const third = vi.fn();
    g.guardedLeave(third);
    expect(third).toHaveBeenCalledOnce();
  });

  it("a blocker released before leaving no longer asks", async () => {
    const g = await fresh();
    g.setLeaveBlocker("a", true);
    g.setLeaveBlocker("b", true);
    g.setLeaveBlocker("a", false);
    expect(g.leaveIsGuarded()).toBe(true);
    g.setLeaveBlocker("b", false);
    expect(g.leaveIsGuarded()).toBe(false);
  });

  it("is off once an update is required", async () => {
    const g = await fresh();
    g.setLeaveBlocker("settings", true);
    g.markUpdateRequired();
    const proceed = vi.fn();
    g.guardedLeave(proceed);
    expect(proceed).toHaveBeenCalledOnce();
  });
});
