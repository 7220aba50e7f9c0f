// Snapshot ordering. A till's counter never falls behind the clock, so a
// display that kept the last seq of a reloaded till page still accepts the
// new page's snapshots.

export const NO_SNAPSHOT_SEQ = -1;

export function nextSnapshotSeq(counter: number, nowMs: number): number {
  return Math.max(counter + 1, Math.floor(nowMs));
}

// An equal seq is taken too: the till resends its current snapshot after a hello.
export function acceptsSnapshotSeq(lastSeq: number, seq: unknown): seq is number {
  return typeof seq === "number" && !Number.isNaN(seq) && seq >= lastSeq;
}

// Keeps its own counter; one per till page.
export class SnapshotSequence {
  private counter = 0;
  constructor(private readonly now: () => number = Date.now) {}
  next(): number {
    this.counter = nextSnapshotSeq(this.counter, this.now());
    return this.counter;
  }
}
