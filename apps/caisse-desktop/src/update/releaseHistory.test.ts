import { afterEach, describe, expect, it, vi } from "vitest";
import { fetchReleaseHistory, HISTORY_TIME_LIMIT_MS, historyAddress, readReleaseHistory } from "./releaseHistory";

afterEach(() => vi.unstubAllGlobals());

describe("readReleaseHistory", () => {
  const body = {
    versions: [
      { version: "1.115.0", date: "2026-12-10", notes: "b" },
      { version: "1.116.0", date: "2026-12-20", notes: "c", details: "détail" },
      { version: "1.114.0", date: "2026-11-01", notes: "a", details: null },
      { version: "1.117.0", date: "2026-12-24", notes: "d", details: 3 },
      { version: "1.118.0", date: 20261225, notes: "e" },
      "1.119.0",
      null,
    ],
  };

  it("keeps well-formed entries, newest first; a null details counts as none", () => {
    expect(readReleaseHistory(body)).toEqual([
      { version: "1.116.0", date: "2026-12-20", notes: "c", details: "détail" },
      { version: "1.115.0", date: "2026-12-10", notes: "b" },
      { version: "1.114.0", date: "2026-11-01", notes: "a" },
    ]);
  });

  it.each<[string | undefined, string | undefined, string[]]>([
    ["1.114.0", "1.115.0", ["1.115.0"]],
    ["1.114.0", undefined, ["1.116.0", "1.115.0"]],
    [undefined, "1.115.0", ["1.115.0", "1.114.0"]],
    ["1.116.0", "1.116.0", []],
  ])("after %s up to %s", (after, upTo, versions) => {
    expect(readReleaseHistory(body, after, upTo).map((e) => e.version)).toEqual(versions);
  });

  it.each([[null], ["text"], [{ versions: { "1.115.0": {} } }], [{}]])("%j gives nothing", (value) => {
    expect(readReleaseHistory(value)).toEqual([]);
  });
});

describe("fetchReleaseHistory", () => {
  it.each<[string, () => Promise<Response>]>([
    ["a 404", async () => new Response("Not Found", { status: 404 })],
    ["a body that is not JSON", async () => new Response("<html>", { status: 200 })],
    ["a network failure", () => Promise.reject(new TypeError("Failed to fetch"))],
  ])("never fails: %s gives an empty list", async (_, answer) => {
    vi.stubGlobal("fetch", vi.fn(answer));
    await expect(fetchReleaseHistory("1.114.0")).resolves.toEqual([]);
  });

  it("gives up on a release host that never answers", async () => {
    vi.useFakeTimers();
    try {
      vi.stubGlobal(
        "fetch",
        vi.fn(
          (_url: string, init: RequestInit) =>
            new Promise((_, reject) => init.signal?.addEventListener("abort", () => reject(new DOMException("", "AbortError")))),
        ),
      );
      const answer = fetchReleaseHistory();
      await vi.advanceTimersByTimeAsync(HISTORY_TIME_LIMIT_MS);
      await expect(answer).resolves.toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("reads history.json beside the manifest, with one trailing slash removed", () => {
    expect(historyAddress("http://localhost:9000/caisse/")).toBe("http://localhost:9000/caisse/history.json");
  });
});
