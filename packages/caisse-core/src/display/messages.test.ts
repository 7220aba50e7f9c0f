import { describe, expect, it } from "vitest";
import { displayAcceptsMessage, isUpstreamMessage, RELIABLE_UPSTREAM_TYPES, tillAcceptsMessage, UPSTREAM_MESSAGE_TYPES } from "./messages";
import { acceptsSnapshotSeq, nextSnapshotSeq, SnapshotSequence } from "./seq";

describe("message envelope", () => {
  it("names thirteen upstream types, six of them reliable", () => {
    expect(UPSTREAM_MESSAGE_TYPES).toHaveLength(13);
    expect([...RELIABLE_UPSTREAM_TYPES].sort()).toEqual(
      ["receipt-choice", "receipt-email", "self-entry-cancel", "self-entry-submit", "signature-cancel", "signature-submit"],
    );
  });

  it.each([
    [{ v: 1, type: "hello" }, true],
    [{ v: 1, type: "receipt-choice", doneId: "sale-1", mode: "qr" }, true],
    [{ v: "1", type: "hello" }, false],
    [{ v: 2, type: "hello" }, false],
    [{ v: 1, type: "snapshot", seq: 1, snapshot: {} }, false],
    [{ v: 1, type: "shout" }, false],
    [[1], false],
  ])("upstream %j: %s", (message, ok) => expect(isUpstreamMessage(message)).toBe(ok));

  it("till and display accept by their own rules", () => {
    expect(tillAcceptsMessage({ v: 1, type: "anything" })).toBe(true);
    expect(tillAcceptsMessage({ v: 2, type: "hello" })).toBe(false);
    expect(displayAcceptsMessage({ v: 2, type: "snapshot" })).toBe(true);
    expect(displayAcceptsMessage({ v: 1, type: 3 })).toBe(false);
    expect(displayAcceptsMessage("snapshot")).toBe(false);
    expect(isUpstreamMessage({ v: 1, type: "presence" })).toBe(true);
  });
});

describe("snapshot sequence", () => {
  it("grows strictly and never falls behind the clock", () => {
    expect(nextSnapshotSeq(0, 1_700_000_000_000)).toBe(1_700_000_000_000);
    expect(nextSnapshotSeq(1_700_000_000_005, 1_700_000_000_000)).toBe(1_700_000_000_006);
    let now = 1000;
    const seq = new SnapshotSequence(() => now);
    const a = seq.next();
    const b = seq.next();
    now = 5000;
    expect([a, b, seq.next()]).toEqual([1000, 1001, 5000]);
  });

  it("a display takes an equal seq and ignores a lower one", () => {
    expect(acceptsSnapshotSeq(-1, 0)).toBe(true);
    expect(acceptsSnapshotSeq(10, 10)).toBe(true);
    expect(acceptsSnapshotSeq(10, 9)).toBe(false);
    expect(acceptsSnapshotSeq(10, "11")).toBe(false);
    expect(acceptsSnapshotSeq(10, Number.NaN)).toBe(false);
  });
});
