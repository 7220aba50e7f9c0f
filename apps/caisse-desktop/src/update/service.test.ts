import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const host = vi.hoisted(() => ({
  invoke: vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>(),
  listen: vi.fn<(event: string, handler: (payload: unknown) => void) => Promise<() => void>>(),
}));
vi.mock("../platform/invoke", () => host);

import type { DownloadEvent } from "../platform/updater";
import { checkForUpdate, progressReporter } from "./service";

const history = {
  versions: [
    { version: "1.114.0", date: "2026-11-01", notes: "• Ancienne : déjà là" },
    { version: "1.116.0", date: "2026-12-20", notes: "• Pas encore : publiée plus tard" },
    { version: "1.115.0", date: "2026-12-10", notes: "• 🎁 Cartes : oui" },
    { version: "1.115.0-1", date: "2026-12-05", notes: "• Correctif : oui" },
  ],
};

let progressHandler: ((payload: unknown) => void) | null;

beforeEach(() => {
  progressHandler = null;
  host.invoke.mockReset();
  host.listen.mockReset();
  host.listen.mockImplementation(async (_event, handler) => {
    progressHandler = handler;
    return () => undefined;
  });
  vi.stubGlobal("fetch", vi.fn(async () => new Response(JSON.stringify(history), { status: 200 })));
});
afterEach(() => vi.unstubAllGlobals());

describe("progressReporter", () => {
  const started = (contentLength?: number): DownloadEvent => ({
    event: "Started",
    data: contentLength === undefined ? {} : { contentLength },
  });
  const chunk = (chunkLength: number): DownloadEvent => ({ event: "Progress", data: { chunkLength } });

  it.each<[string, DownloadEvent[], Array<number | null>]>([
    ["known size, rounded", [started(300), chunk(100), chunk(1), chunk(199), { event: "Finished" }], [0, 33, 34, 100, 100]],
    ["more bytes than announced stay at 100", [started(10), chunk(8), chunk(8)], [0, 80, 100]],
    ["unknown size", [started(), chunk(5), chunk(5), { event: "Finished" }], [null, null, null, 100]],
    ["announced size of 0", [started(0), chunk(5)], [null, null]],
  ])("%s", (_, events, expected) => {
    const seen: Array<number | null> = [];
    const report = progressReporter((p) => seen.push(p));
    events.forEach(report);
    expect(seen).toEqual(expected);
  });
});

describe("checkForUpdate", () => {
  it("answers null when the host finds nothing, without reading the history", async () => {
    host.invoke.mockResolvedValue(null);
    await expect(checkForUpdate()).resolves.toBeNull();
    expect(fetch).not.toHaveBeenCalled();
  });

  it("carries the releases after the running one up to the found one, newest first", async () => {
    host.invoke.mockResolvedValue({ rid: 3, version: "1.115.0", currentVersion: "1.114.0", body: "  \n", date: null });
    const found = await checkForUpdate();
    expect(found).toMatchObject({ version: "1.115.0", currentVersion: "1.114.0", notes: null });
    expect(found?.notesHistory.map((e) => e.version)).toEqual(["1.115.0", "1.115.0-1"]);
  });

  it("lets a failed check reach the caller", async () => {
    host.invoke.mockRejectedValue("error sending request");
    await expect(checkForUpdate()).rejects.toBe("error sending request");
  });

  it("installs with progress, then restarts; a failed install does not restart", async () => {
    host.invoke.mockResolvedValueOnce({ rid: 3, version: "1.115.0", currentVersion: "1.114.0", body: "Notes", date: null });
    const found = await checkForUpdate();
    expect(found?.notes).toBe("Notes");

    const seen: Array<number | null> = [];
    host.invoke.mockImplementation(async (command) => {
      if (command === "updater.download_and_install") {
        progressHandler?.({ event: "Started", data: { contentLength: 4 } });
        progressHandler?.({ event: "Progress", data: { chunkLength: 4 } });
        progressHandler?.({ event: "Finished" });
      }
      return null;
    });
    await found?.install((p) => seen.push(p));
    expect(seen).toEqual([0, 100, 100]);
    expect(host.invoke.mock.calls.map((c) => c[0])).toEqual(["updater.check", "updater.download_and_install", "process.restart"]);

    host.invoke.mockReset();
    host.invoke.mockRejectedValue("UPDATE_ALREADY_RUNNING");
    await expect(found?.install(() => undefined)).rejects.toBe("UPDATE_ALREADY_RUNNING");
    expect(host.invoke.mock.calls.map((c) => c[0])).toEqual(["updater.download_and_install"]);
  });
});
