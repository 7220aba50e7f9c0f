import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Api = typeof import("./index");

// The update flag is page-wide and never cleared: each test starts a fresh page.
async function freshApi(): Promise<Api> {
  vi.resetModules();
  return import("./index");
}

const fetchMock = vi.fn<typeof fetch>();
const refused = () =>
  new Response(JSON.stringify({ message: "TILL_VERSION_UNSUPPORTED: too old" }), {
    status: 426,
    headers: { "Content-Type": "application/json" },
  });

const beats = () => fetchMock.mock.calls.filter(([url]) => String(url).endsWith("/terminals/heartbeat"));

describe("terminal heartbeat", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    fetchMock.mockReset();
    fetchMock.mockImplementation(async () => new Response(null, { status: 204 }));
    vi.stubGlobal("fetch", fetchMock);
    vi.stubEnv("VITE_API_BASE_URL", "http://127.0.0.1:3333");
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.unstubAllEnvs();
  });

  it("beats once a minute with the session's token, and stops at sign-out", async () => {
    const api = await freshApi();
    const { rerender, unmount } = renderHook(({ token }) => api.useTerminalHeartbeat(token), {
      initialProps: { token: null as string | null },
    });
    await vi.advanceTimersByTimeAsync(5 * api.HEARTBEAT_INTERVAL_MS);
    expect(beats()).toHaveLength(0);

    rerender({ token: "tok-1" });
    await vi.advanceTimersByTimeAsync(api.HEARTBEAT_INTERVAL_MS - 1);
    expect(beats()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(beats()).toHaveLength(1);
    const [url, init] = beats()[0];
    expect([url, init?.method]).toEqual(["http://127.0.0.1:3333/terminals/heartbeat", "POST"]);
    expect(new Headers(init?.headers).get("Authorization")).toBe("Bearer tok-1");

    // A beat that fails is not the last one.
    fetchMock.mockRejectedValueOnce(new TypeError("network down"));
    await vi.advanceTimersByTimeAsync(2 * api.HEARTBEAT_INTERVAL_MS);
    expect(beats()).toHaveLength(3);

    rerender({ token: null });
    await vi.advanceTimersByTimeAsync(5 * api.HEARTBEAT_INTERVAL_MS);
    expect(beats()).toHaveLength(3);
    unmount();
  });

  it.each([
    ["raised by another call before the first beat", "before", 0],
    ["raised by the answer to a beat", "answer", 1],
  ])("sends nothing while an update is required (%s)", async (_what, how, sent) => {
    const api = await freshApi();
    if (how === "before") api.markUpdateRequired();
    else fetchMock.mockImplementation(async () => refused());
    const { unmount } = renderHook(() => api.useTerminalHeartbeat("tok-1"));
    await vi.advanceTimersByTimeAsync(10 * api.HEARTBEAT_INTERVAL_MS);
    expect(api.isUpdateRequired()).toBe(true);
    expect(beats()).toHaveLength(sent);
    unmount();
  });
});
