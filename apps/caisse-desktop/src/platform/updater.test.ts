import { beforeEach, describe, expect, it, vi } from "vitest";

const host = vi.hoisted(() => ({
  invoke: vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>(),
  listen: vi.fn<(event: string, handler: (payload: unknown) => void) => Promise<() => void>>(),
}));
vi.mock("./invoke", () => host);

import { check, readDownloadEvent, type DownloadEvent } from "./updater";

const found = { rid: 7, version: "1.115.0", currentVersion: "1.114.0", body: "Faster receipts", date: "2025-03-01" };

// Listeners by channel, as the host's event bus would hold them.
let listeners: Map<string, (payload: unknown) => void>;
let unlistened: string[];

beforeEach(() => {
  host.invoke.mockReset();
  host.listen.mockReset();
  listeners = new Map();
  unlistened = [];
  host.listen.mockImplementation(async (event, handler) => {
    listeners.set(event, handler);
    return () => {
      listeners.delete(event);
      unlistened.push(event);
    };
  });
});

describe("check", () => {
  it("answers null when the host finds nothing newer", async () => {
    host.invoke.mockResolvedValue(null);
    await expect(check()).resolves.toBeNull();
    expect(host.invoke).toHaveBeenCalledWith("updater.check");
  });

  it("describes the release the host found", async () => {
    host.invoke.mockResolvedValue({ ...found, body: null });
    const update = await check();
    expect(update).toMatchObject({ version: "1.115.0", currentVersion: "1.114.0", body: null, date: "2025-03-01" });
  });

  it("passes the host's failure on and refuses a malformed answer", async () => {
    host.invoke.mockRejectedValue("the release manifest could not be fetched: timeout");
    await expect(check()).rejects.toBe("the release manifest could not be fetched: timeout");
    host.invoke.mockResolvedValue({ version: "1.115.0" });
    await expect(check()).rejects.toThrow(/not an update/);
  });
});

describe("downloadAndInstall", () => {
  async function pending() {
    host.invoke.mockResolvedValueOnce(found);
    const update = await check();
    if (!update) throw new Error("expected an update");
    return update;
  }

  it("relays the host's progress from its own channel and stops listening at the end", async () => {
    const update = await pending();
    const seen: DownloadEvent[] = [];
    host.invoke.mockImplementationOnce(async (_command, args) => {
      const emit = listeners.get(String(args?.channel));
      emit?.({ event: "Started", data: { contentLength: 2048 } });
      emit?.({ event: "Progress", data: { chunkLength: 1024 } });
      emit?.({ event: "Progress", data: { chunkLength: 1024 } });
      emit?.({ event: "Finished" });
      return null;
    });
    await update.downloadAndInstall((e) => seen.push(e));

    const [command, args] = host.invoke.mock.calls[1];
    expect(command).toBe("updater.download_and_install");
    expect(args).toEqual({ rid: 7, channel: host.listen.mock.calls[0][0] });
    expect(seen).toEqual([
      { event: "Started", data: { contentLength: 2048 } },
      { event: "Progress", data: { chunkLength: 1024 } },
      { event: "Progress", data: { chunkLength: 1024 } },
      { event: "Finished" },
    ]);
    expect(unlistened).toEqual([args?.channel]);
  });

  it("stops listening when the installation fails and gives the host's text", async () => {
    const update = await pending();
    host.invoke.mockRejectedValueOnce("Download request failed with status: 404 Not Found");
    await expect(update.downloadAndInstall(() => undefined)).rejects.toBe(
      "Download request failed with status: 404 Not Found",
    );
    expect(unlistened).toHaveLength(1);
    expect(listeners.size).toBe(0);
  });

  it("gives every download its own channel", async () => {
    const update = await pending();
    host.invoke.mockResolvedValue(null);
    await update.downloadAndInstall(() => undefined);
    await update.downloadAndInstall(() => undefined);
    const channels = host.listen.mock.calls.map(([channel]) => channel);
    expect(new Set(channels).size).toBe(2);
  });

  it("needs no channel when nobody follows the progress", async () => {
    const update = await pending();
    host.invoke.mockResolvedValueOnce(null);
    await update.downloadAndInstall();
    expect(host.invoke).toHaveBeenLastCalledWith("updater.download_and_install", { rid: 7 });
    expect(host.listen).not.toHaveBeenCalled();
  });
});

describe("readDownloadEvent", () => {
  it.each([
    [{ event: "Started", data: { contentLength: null } }, { event: "Started", data: {} }],
    [{ event: "Started" }, { event: "Started", data: {} }],
    [{ event: "Started", data: { contentLength: 5 } }, { event: "Started", data: { contentLength: 5 } }],
    [{ event: "Progress", data: { chunkLength: "12" } }, null],
    [{ event: "Progress" }, null],
    [{ event: "Finished", data: {} }, { event: "Finished" }],
    [{ event: "Paused" }, null],
    ["Finished", null],
    [null, null],
  ])("reads %j as %j", (payload, expected) => {
    expect(readDownloadEvent(payload)).toEqual(expected);
  });
});
