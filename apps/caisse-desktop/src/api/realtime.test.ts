import { afterEach, describe, expect, it, vi } from "vitest";
import type { RealtimeDeps, StreamSource } from "./realtime";

type Modules = typeof import("./realtime") & typeof import("./updateRequired");

// Listeners and the update flag are page-wide: each test gets a fresh page.
async function fresh(): Promise<Modules> {
  vi.resetModules();
  return { ...(await import("./realtime")), ...(await import("./updateRequired")) };
}

function fakeDeps() {
  const streams: (StreamSource & { url: string; closed: boolean })[] = [];
  const timers: (() => void)[] = [];
  let tickets = 0;
  const deps: RealtimeDeps = {
    getTicket: vi.fn(async () => `t${++tickets}`),
    open: (url) => {
      const s = { url, closed: false, onmessage: null, onerror: null, close: () => (s.closed = true) } as StreamSource & {
        url: string;
        closed: boolean;
      };
      streams.push(s);
      return s;
    },
    setTimer: (fn) => timers.push(fn),
    clearTimer: () => undefined,
  };
  const settle = () => new Promise((r) => setTimeout(r));
  return { deps, streams, timers, settle };
}

describe("realtime messages", () => {
  afterEach(() => vi.resetModules());

  it.each([
    ['{"v":1,"scope":"platform","kind":"app_update.available"}', { type: "app_update.available" }],
    ['{"v":1,"scope":"platform","kind":"maintenance"}', null],
    ['{"v":2,"scope":"platform","kind":"app_update.available"}', null],
    ['{"scope":"platform","kind":"app_update.available"}', null],
    ['{"v":1,"scope":"shop","kind":"customer_display.updated"}', { type: "notice", scope: "shop", kind: "customer_display.updated" }],
    ["not json", null],
    ["[1]", null],
    ["null", null],
  ])("%s", async (text, expected) => {
    const { parseRealtimeMessage } = await fresh();
    const parsed = parseRealtimeMessage(text);
    if (expected === null) expect(parsed).toBeNull();
    else expect(parsed).toMatchObject(expected);
  });

  it("calls every update listener, and a removed one no more", async () => {
    const m = await fresh();
    const kept = vi.fn();
    const removed = vi.fn();
    m.onAppUpdateAvailable(kept);
    m.onAppUpdateAvailable(removed)();
    m.handleRealtimeText('{"v":1,"scope":"platform","kind":"app_update.available"}');
    m.handleRealtimeText("{broken");
    expect(kept).toHaveBeenCalledOnce();
    expect(removed).not.toHaveBeenCalled();
  });
});

describe("realtime stream", () => {
  it("opens with a ticket, hands messages on, and after a failure reconnects with a new ticket", async () => {
    const m = await fresh();
    const { deps, streams, timers, settle } = fakeDeps();
    const heard = vi.fn();
    m.onAppUpdateAvailable(heard);
    const stop = m.connectRealtime("tok", deps);
    await settle();
    expect(streams).toHaveLength(1);
    expect(streams[0].url).toMatch(/\/realtime\/stream\?ticket=t1$/);
    streams[0].onmessage?.({ data: '{"v":1,"scope":"platform","kind":"app_update.available"}' });
    expect(heard).toHaveBeenCalledOnce();

    streams[0].onerror?.({});
    expect(streams[0].closed).toBe(true);
    expect(timers).toHaveLength(1);
    timers[0]();
    await settle();
    expect(streams[1].url).toMatch(/ticket=t2$/);
    stop();
    expect(streams[1].closed).toBe(true);
  });

  it("opens no new stream while an update is required", async () => {
    const m = await fresh();
    const { deps, streams, timers, settle } = fakeDeps();
    m.connectRealtime("tok", deps);
    await settle();
    m.markUpdateRequired();
    streams[0].onerror?.({});
    timers.forEach((fire) => fire());
    await settle();
    expect(streams).toHaveLength(1);

    const later = fakeDeps();
    m.connectRealtime("tok", later.deps);
    await later.settle();
    expect(later.streams).toHaveLength(0);
    expect(later.deps.getTicket).not.toHaveBeenCalled();
  });
});
