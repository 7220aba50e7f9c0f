import { describe, expect, it } from "vitest";
import { draftKey } from "./drafts";
import { SETTINGS_REGISTRY, entriesWithDrafts, entryForSegment, visibleEntries } from "./registry";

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

  const footer = draftKey("ticket", "receiptFooter");
  const display = draftKey("customerDisplay", "edits");
  const printer = draftKey("printer", "draft");
  it.each([
    ["a footer draft, the printer page open", "printer", false, [footer], ["ticket"]],
    ["the open page's own draft is not elsewhere", "ticket", false, [footer], []],
    ["several pages, in the list's order, each once", "updates", false, [display, footer, printer, draftKey("ticket", "other")], ["printer", "ticket", "customerDisplay"]],
    ["a page this device does not show is not named", "printer", true, [display, footer], ["ticket"]],
    ["a key of no page", "printer", false, ["nopage.draft", "printerish.draft"], []],
    ["no drafts", "printer", false, [], []],
  ] as const)("names the pages holding drafts elsewhere: %s", (_name, openSegment, mobile, keys, expected) => {
    const entries = visibleEntries(owner, mobile);
    expect(entriesWithDrafts(entries, keys, entryForSegment(entries, openSegment)).map((e) => e.key)).toEqual(expected);
  });
});
