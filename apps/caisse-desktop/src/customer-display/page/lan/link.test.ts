import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DISPLAY_KEY_STORAGE, storeDisplayKey, storedDisplayKey } from "./key";
import { newClientId, openLanDisplayLink, type LanDisplayLink } from "./link";

const KEY = "A".repeat(43);

class FakeStream {
  static all: FakeStream[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  closed = false;
  constructor(readonly url: string) {
    FakeStream.all.push(this);
  }
  close() {
    this.closed = true;
  }
  static last() {
    return FakeStream.all[FakeStream.all.length - 1]!;
  }
}

interface Call {
  url: string;
  init?: RequestInit;
}
let calls: Call[];
// Scripted answers by path; a missing script answers 204.
let answers: Record<string, Array<number | "reject">>;

function answerFor(path: string): Promise<Response> {
  const next = answers[path]?.shift() ?? 204;
  if (next === "reject") return Promise.reject(new TypeError("network"));
  return Promise.resolve({ status: next } as Response);
}

const sends = () => calls.filter((c) => c.url.startsWith("/send")).map((c) => JSON.parse(String(c.init?.body)).type as string);
const pings = () => calls.filter((c) => c.url.startsWith("/ping")).length;

let link: LanDisplayLink | null;
const open = () => {
  link = openLanDisplayLink(KEY);
  return link;
};

beforeEach(() => {
  vi.useFakeTimers();
  FakeStream.all = [];
  calls = [];
  answers = {};
  vi.stubGlobal("EventSource", FakeStream);
  vi.stubGlobal("fetch", (url: string, init?: RequestInit) => {
    calls.push({ url, init });
    return answerFor(url.split("?")[0]!);
  });
  localStorage.clear();
});
afterEach(() => {
  link?.close();
  link = null;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("tablet LAN link", () => {
  it("opens the stream with the key and a fresh client id, then says hello with the key headers", async () => {
    const a = open();
    const url = new URL(FakeStream.last().url, "http://x");
    expect(url.pathname).toBe("/events");
    expect(url.searchParams.get("k")).toBe(KEY);
    expect(url.searchParams.get("c")).toMatch(/^[0-9a-f]{24}$/);
    expect(a.status()).toBe("connecting");
    FakeStream.last().onopen!();
    expect(a.status()).toBe("open");
    await vi.advanceTimersByTimeAsync(0);
    expect(sends()).toEqual(["hello"]);
    const headers = calls[0]!.init!.headers as Record<string, string>;
    expect(headers["X-Display-Key"]).toBe(KEY);
    expect(headers["X-Display-Client"]).toBe(url.searchParams.get("c"));
    expect(calls[0]!.init!.keepalive).toBe(true);
    expect(newClientId()).not.toBe(newClientId());
  });

  it("hands on objects with a string type and drops everything else", () => {
    const a = open();
    const got: unknown[] = [];
    a.subscribe((m, source) => got.push([m.type, source]));
    const s = FakeStream.last();
    s.onopen!();
    for (const data of ['{"type":"snapshot","seq":1}', "not json", "[]", '"x"', '{"type":3}', "null"]) s.onmessage!({ data });
    expect(got).toEqual([["snapshot", "till"]]);
  });

  it("retries a reliable message twice, 1000 ms apart, while open; others never", async () => {
    const a = open();
    FakeStream.last().onopen!();
    await vi.advanceTimersByTimeAsync(0);
    answers["/send"] = [503, 503, 503, 503];
    a.post({ v: 1, type: "signature-submit", requestId: "r" } as never);
    await vi.advanceTimersByTimeAsync(0);
    expect(sends()).toEqual(["hello", "signature-submit"]);
    await vi.advanceTimersByTimeAsync(999);
    expect(sends()).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    await vi.advanceTimersByTimeAsync(1000);
    await vi.advanceTimersByTimeAsync(5000);
    // Retries do not count as failures: one counted failure, the link stays open.
    expect(sends()).toEqual(["hello", "signature-submit", "signature-submit", "signature-submit"]);
    expect(a.status()).toBe("open");
    answers["/send"] = [503];
    a.post({ v: 1, type: "presence" });
    await vi.advanceTimersByTimeAsync(3000);
    expect(sends().filter((t) => t === "presence")).toHaveLength(1);
  });

  it("two counted failures in a row take the link down, ping and reconnect after 3 to 4 s; a success in between resets", async () => {
    vi.spyOn(Math, "random").mockReturnValue(0.5);
    const a = open();
    const first = FakeStream.last();
    first.onopen!();
    await vi.advanceTimersByTimeAsync(0);
    answers["/send"] = [408, 204, "reject"];
    for (let i = 0; i < 3; i++) {
      a.post({ v: 1, type: "presence" });
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(a.status()).toBe("open");
    answers["/send"] = [500];
    a.post({ v: 1, type: "presence" });
    await vi.advanceTimersByTimeAsync(0);
    expect(a.status()).toBe("down");
    expect(first.closed).toBe(true);
    expect(pings()).toBe(1);
    await vi.advanceTimersByTimeAsync(3499);
    expect(FakeStream.all).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(FakeStream.all).toHaveLength(2);
    // A late error of the old stream changes nothing.
    first.onerror!();
    expect(FakeStream.all).toHaveLength(2);
    FakeStream.last().onopen!();
    expect(a.status()).toBe("open");
  });

  it("a stream error goes down and pings; 401 from the ping revokes and forgets the key", async () => {
    storeDisplayKey(KEY);
    const a = open();
    const seen: string[] = [];
    a.onStatus((s) => seen.push(s));
    FakeStream.last().onopen!();
    answers["/ping"] = [401];
    FakeStream.last().onerror!();
    await vi.advanceTimersByTimeAsync(0);
    expect(seen).toEqual(["open", "down", "revoked"]);
    expect(storedDisplayKey()).toBeNull();
    expect(localStorage.getItem(DISPLAY_KEY_STORAGE)).toBeNull();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(FakeStream.all).toHaveLength(1);
    a.post({ v: 1, type: "presence" });
    expect(sends()).toEqual(["hello"]);
  });

  it("other statuses of a reliable send ping; 401 of a send revokes; a closed link sends nothing", async () => {
    const a = open();
    FakeStream.last().onopen!();
    answers["/send"] = [400];
    await vi.advanceTimersByTimeAsync(0);
    a.post({ v: 1, type: "receipt-choice", doneId: "d", choice: "none" } as never);
    await vi.advanceTimersByTimeAsync(0);
    expect(pings()).toBe(1);
    answers["/send"] = [401];
    a.post({ v: 1, type: "presence" });
    await vi.advanceTimersByTimeAsync(0);
    expect(a.status()).toBe("revoked");
    const b = openLanDisplayLink(KEY);
    b.close();
    b.post({ v: 1, type: "presence" });
    await vi.advanceTimersByTimeAsync(5000);
    expect(sends()).toEqual(["hello", "receipt-choice", "presence"]);
  });

  it("coming back online reconnects at once only while down", async () => {
    const a = open();
    window.dispatchEvent(new Event("online"));
    expect(FakeStream.all).toHaveLength(1);
    FakeStream.last().onerror!();
    expect(a.status()).toBe("down");
    window.dispatchEvent(new Event("online"));
    expect(FakeStream.all).toHaveLength(2);
  });
});
