import { describe, expect, it, vi } from "vitest";
import { SaveScope, saveSections, type SaveSection } from "./saveScope";

function section(id: string, order: number, answer: boolean | "throws" | "blocked", calls: string[], dirty = true): SaveSection {
  return {
    id,
    order,
    dirty,
    blocked: answer === "blocked",
    save: vi.fn(async () => {
      calls.push(id);
      if (answer === "throws") throw new Error("network");
      return answer === true;
    }),
    discard: vi.fn(),
  };
}

describe("save all", () => {
  it.each([
    ["every dirty section saves, in ascending order", [true, true, true], ["b", "c", "a"], { saved: 3, stoppedAt: null, reason: null }],
    ["stops at the first failure", [true, true, false], ["b", "c"], { saved: 1, stoppedAt: "c", reason: "failed" }],
    ["a thrown save counts as a failure", [true, "throws", true], ["b"], { saved: 0, stoppedAt: "b", reason: "failed" }],
    ["stops before a blocked section without saving it", [true, true, "blocked"], ["b"], { saved: 1, stoppedAt: "c", reason: "blocked" }],
  ] as const)("%s", async (_name, [a, b, c], order, outcome) => {
    const calls: string[] = [];
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    // Registered out of order: a=3, b=1, c=2.
    const result = await saveSections([section("a", 3, a, calls), section("b", 1, b, calls), section("c", 2, c, calls)]);
    expect(calls).toEqual(order);
    expect(result).toEqual(outcome);
  });

  it("leaves clean sections alone, in saving and in discarding", async () => {
    const calls: string[] = [];
    const scope = new SaveScope();
    const clean = section("clean", 1, true, calls, false);
    const dirty = section("dirty", 2, true, calls);
    scope.register(clean);
    scope.register(dirty);
    expect(scope.dirtyCount()).toBe(1);
    expect(await scope.saveAll()).toEqual({ saved: 1, stoppedAt: null, reason: null });
    expect(calls).toEqual(["dirty"]);
    scope.discardAll();
    expect(clean.discard).not.toHaveBeenCalled();
    expect(dirty.discard).toHaveBeenCalledOnce();
  });

  it("tells listeners when a section's dirtiness changes or it leaves, not on every update", () => {
    const scope = new SaveScope();
    const listener = vi.fn();
    scope.subscribe(listener);
    const s = section("x", 1, true, [], false);
    const unregister = scope.register(s);
    expect(listener).toHaveBeenCalledTimes(1);
    scope.update({ ...s });
    expect(listener).toHaveBeenCalledTimes(1);
    scope.update({ ...s, dirty: true });
    expect(listener).toHaveBeenCalledTimes(2);
    expect(scope.dirtyCount()).toBe(1);
    unregister();
    expect(listener).toHaveBeenCalledTimes(3);
    expect(scope.dirtyCount()).toBe(0);
  });
});
