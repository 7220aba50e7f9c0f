import { describe, expect, it } from "vitest";
import { SETTINGS_REGISTRY, entryForSegment, visibleEntries } from "./registry";

const owner = { isOwner: true };
const cashier = { isOwner: false };

describe("settings registry", () => {
  it("lists the pages by group with their segments", () => {
    expect(SETTINGS_REGISTRY.map((e) => [e.key, e.group, e.segment])).toEqual([
      ["printer", "checkout", "printer"],
      ["ticket", "checkout", "ticket"],
      ["customerDisplay", "checkout", "customer-display"],
      ["updates", "app", "mises-a-jour"],
    ]);
  });

  it.each([
    ["an owner on a desktop", owner, false, ["printer", "ticket", "customerDisplay", "updates"]],
    ["a cashier on a desktop", cashier, false, ["printer", "ticket", "customerDisplay", "updates"]],
    ["an owner on a tablet", owner, true, ["printer", "ticket", "updates"]],
  ])("%s sees %j", (_name, viewer, mobile, keys) => {
    expect(visibleEntries(viewer, mobile).map((e) => e.key)).toEqual(keys);
  });

  it("opens the first visible page without a segment, and nothing for an unknown one", () => {
    const entries = visibleEntries(owner, true);
    expect(entryForSegment(entries, null)?.key).toBe("printer");
    expect(entryForSegment(entries, "mises-a-jour")?.key).toBe("updates");
    expect(entryForSegment(entries, "customer-display")).toBeNull();
  });
});
