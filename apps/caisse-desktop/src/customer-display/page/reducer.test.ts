import { describe, expect, it } from "vitest";
import { DEFAULT_CUSTOMER_DISPLAY_SETTINGS, type DisplayLine, type DisplaySnapshot } from "@pelzo/caisse-core";
import { displayReducer, INITIAL_VIEW_STATE, languageInUse, type DisplayViewState } from "./reducer";

const shop = { name: "Vélo Brest", logoUrl: null, settings: { ...DEFAULT_CUSTOMER_DISPLAY_SETTINGS } };
const money = { currency: "EUR", locale: "en", legalCountryCode: "FR" };
const line = (i: number): DisplayLine => ({
  key: `line-${i}`,
  label: `Item ${i}`,
  role: "article",
  quantity: 1,
  unitTtcCents: 100,
  grossTtcCents: 100,
  reductionCents: 0,
  netTtcCents: 100,
});
const cart = (...keys: number[]): DisplaySnapshot => ({
  shop,
  money,
  screen: { type: "cart", kind: "sale", lines: keys.map(line), totals: { reductions: [], ecoPartCents: 0, subtotalCents: 0, totalTtcCents: 0 } },
});
const idle: DisplaySnapshot = { shop, money, screen: { type: "idle" } };
const msg = (seq: number, snapshot: unknown, v: unknown = 1) => ({ kind: "message" as const, message: { v, type: "snapshot", seq, snapshot } });
const feed = (state: DisplayViewState, ...inputs: Parameters<typeof displayReducer>[1][]) => inputs.reduce(displayReducer, state);

describe("display reducer", () => {
  it.each([
    ["a line added at the end", [0, 1], [0, 1, 2], "line-1", "line-2"],
    ["a line added in the middle", [0, 2], [0, 1, 2], "line-2", "line-1"],
    ["no new line keeps the previous highlight", [0, 1, 2], [0, 1], "line-1", "line-1"],
    ["the highlighted line removed, none added", [0, 1], [0], "line-1", null],
    ["several new lines: the last one", [0], [0, 1, 2], "line-0", "line-2"],
  ])("%s", (_name, before, after, highlightBefore, expected) => {
    const first = feed(INITIAL_VIEW_STATE, msg(1, cart(...before)));
    const start = { ...first, highlight: highlightBefore };
    const next = displayReducer(start, msg(2, cart(...after)));
    expect(next.highlight).toBe(expected);
    expect(next.keys).toEqual(after.map((i) => `line-${i}`));
  });

  it("takes an equal seq, ignores a lower one and keeps the same state when nothing changes", () => {
    const a = feed(INITIAL_VIEW_STATE, msg(10, cart(0)));
    const b = displayReducer(a, msg(10, cart(0, 1)));
    expect(b.keys).toEqual(["line-0", "line-1"]);
    expect(displayReducer(b, msg(9, cart(0, 1, 2)))).toBe(b);
    expect(displayReducer(b, msg(10, cart(0, 1)))).toBe(b);
    expect(displayReducer(b, { kind: "message", message: { v: 1, type: "snapshot", seq: "11", snapshot: cart(0) } })).toBe(b);
    expect(displayReducer(b, { kind: "message", message: { v: 1, type: "snapshot", seq: 11, snapshot: null } })).toBe(b);
  });

  it("turns to idle with the last shop on another version, and ignores it before any snapshot", () => {
    expect(displayReducer(INITIAL_VIEW_STATE, msg(1, cart(0), 2))).toBe(INITIAL_VIEW_STATE);
    const a = feed(INITIAL_VIEW_STATE, msg(5, cart(0)));
    const b = displayReducer(a, { kind: "message", message: { v: 2, type: "anything" } });
    expect(b.display.snapshot).toEqual({ shop, money, screen: { type: "idle" } });
    expect(b.display.seq).toBe(5);
  });

  it("shows idle with the last shop for an unreadable screen, and keeps a bad shop out", () => {
    const a = feed(INITIAL_VIEW_STATE, msg(1, cart(0)));
    const b = displayReducer(a, msg(2, { shop, money, screen: { type: "hologram" } }));
    expect(b.display.snapshot?.screen).toEqual({ type: "idle" });
    const c = displayReducer(b, msg(3, { shop: { name: 4 }, money: null, screen: cart(0).screen }));
    expect(c.display.snapshot).toEqual({ shop, money, screen: cart(0).screen });
    expect(displayReducer(INITIAL_VIEW_STATE, msg(1, { shop: null, money, screen: { type: "idle" } }))).toBe(INITIAL_VIEW_STATE);
  });

  it("forgets the customer's language when the ticket ends, not between idle screens", () => {
    const onIdle = feed(INITIAL_VIEW_STATE, msg(1, idle), { kind: "language", language: "de" }, msg(2, { ...idle, shop: { ...shop, name: "Autre" } }));
    expect(onIdle.language).toBe("de");
    const afterTicket = feed(onIdle, msg(3, cart(0)), msg(4, idle));
    expect(afterTicket.language).toBeNull();
    expect(languageInUse(afterTicket)).toBe("en");
    expect(languageInUse(feed(INITIAL_VIEW_STATE, msg(1, { ...idle, money: { ...money, locale: "sv" } })))).toBe("fr");
  });

  it("ignores what is not a message for it", () => {
    const a = feed(INITIAL_VIEW_STATE, msg(1, cart(0)));
    for (const message of ["snapshot", null, [1], { v: 1, type: 7 }, { v: 1, type: "hello" }]) {
      expect(displayReducer(a, { kind: "message", message })).toBe(a);
    }
  });
});
