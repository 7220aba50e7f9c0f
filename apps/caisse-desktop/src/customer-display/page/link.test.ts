import { afterEach, describe, expect, it, vi } from "vitest";
import { DISPLAY_CHANNEL, openPageChannelLink } from "./link";

const settle = () => new Promise((r) => setTimeout(r, 30));

describe("the page's browser-channel link", () => {
  const opened: BroadcastChannel[] = [];
  afterEach(() => opened.splice(0).forEach((c) => c.close()));

  it("passes on snapshots only and posts to the till's side", async () => {
    const till = new BroadcastChannel(DISPLAY_CHANNEL);
    opened.push(till);
    const fromPage: unknown[] = [];
    till.onmessage = (e) => fromPage.push(e.data);
    const link = openPageChannelLink();
    const handler = vi.fn();
    const stop = link.subscribe(handler);
    // Another display on the same channel: its answers are not for this page.
    till.postMessage({ v: 2, type: "presence" });
    till.postMessage("snapshot");
    till.postMessage({ v: 1, type: "snapshot", seq: 1, snapshot: {} });
    link.post({ v: 1, type: "hello" });
    await settle();
    expect(handler.mock.calls).toEqual([[{ v: 1, type: "snapshot", seq: 1, snapshot: {} }, "local"]]);
    expect(fromPage).toEqual([{ v: 1, type: "hello" }]);
    stop();
    till.postMessage({ v: 1, type: "snapshot", seq: 2, snapshot: {} });
    await settle();
    expect(handler).toHaveBeenCalledTimes(1);
    link.close();
    expect(() => link.post({ v: 1, type: "bye" })).not.toThrow();
  });

  it("does nothing without a channel", () => {
    const saved = globalThis.BroadcastChannel;
    // @ts-expect-error: a browser without the channel
    delete globalThis.BroadcastChannel;
    try {
      const link = openPageChannelLink();
      expect(() => {
        link.post({ v: 1, type: "hello" });
        link.subscribe(() => {})();
        link.close();
      }).not.toThrow();
    } finally {
      globalThis.BroadcastChannel = saved;
    }
  });
});
