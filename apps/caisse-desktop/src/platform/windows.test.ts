import { afterEach, describe, expect, it } from "vitest";
import { availableMonitors, currentWindow, windowByLabel } from "./windows";
import { createWebviewWindow } from "./webview";

type Call = [string, Record<string, unknown>];

function inHost(answers: Record<string, unknown> = {}, reportCreation = true) {
  const calls: Call[] = [];
  const listeners = new Map<string, (payload: unknown) => void>();
  window.__CAISSE_SHELL__ = {
    invoke: async (cmd, args = {}) => {
      calls.push([cmd, args]);
      // The host reports a creation as an event as well as in its answer.
      if (cmd === "webview.create" && reportCreation) listeners.get("webview:created")?.({ label: args.label });
      return answers[cmd] ?? null;
    },
    listen: async (event, fn) => {
      listeners.set(event, fn);
      return () => listeners.delete(event);
    },
  };
  return { calls, deliver: (event: string, payload: unknown) => listeners.get(event)?.(payload) };
}

describe("window and web-view wrappers", () => {
  afterEach(() => {
    delete window.__CAISSE_SHELL__;
  });

  it("names the target window, or none for the calling one", async () => {
    const { calls } = inHost();
    await windowByLabel("customer-display").setPosition({ x: 1920.4, y: 0 });
    await windowByLabel("customer-display").setSize({ width: 1024, height: 768 }, "logical");
    await currentWindow().setFocus();
    expect(calls).toEqual([
      ["window.set_position", { x: 1920, y: 0, unit: "physical", label: "customer-display" }],
      ["window.set_size", { width: 1024, height: 768, unit: "logical", label: "customer-display" }],
      ["window.set_focus", {}],
    ]);
  });

  it("follows one window's moves and ignores the others'", async () => {
    const { deliver } = inHost();
    const moves: unknown[] = [];
    await windowByLabel("customer-display").onMoved((p) => moves.push(p));
    deliver("window:moved", { label: "main", x: 1, y: 1 });
    deliver("window:moved", { label: "customer-display", x: 1920, y: 40 });
    expect(moves).toEqual([{ x: 1920, y: 40 }]);
    await expect(currentWindow().onMoved(() => undefined)).rejects.toThrow();
  });

  it("reads monitors defensively", async () => {
    inHost({
      "window.available_monitors": [
        { name: "", position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 },
        { name: "DELL", position: { x: 1920, y: 0 }, size: { width: 2560, height: 1440 }, scaleFactor: 0 },
        "junk",
      ],
    });
    expect(await availableMonitors()).toEqual([
      { name: null, position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 },
      { name: "DELL", position: { x: 1920, y: 0 }, size: { width: 2560, height: 1440 }, scaleFactor: 1 },
    ]);
  });

  it("creates a web-view window with the options given, rounded", async () => {
    const { calls } = inHost();
    const w = await createWebviewWindow("identify-2", {
      url: "customer-display.html?identify=2&label=%C3%89cran",
      x: 1279.6,
      width: 640,
      decorations: false,
      alwaysOnTop: true,
      title: undefined,
    });
    expect(w.label).toBe("identify-2");
    expect(calls).toEqual([
      [
        "webview.create",
        {
          label: "identify-2",
          url: "customer-display.html?identify=2&label=%C3%89cran",
          x: 1280,
          width: 640,
          decorations: false,
          alwaysOnTop: true,
        },
      ],
    ]);
  });

  it("settles a creation on the host's report for that window only", async () => {
    const { deliver } = inHost({}, false);
    let settled: string | null = null;
    const created = createWebviewWindow("customer-display", { url: "customer-display.html" }).then(
      () => (settled = "created"),
      (e: Error) => (settled = e.message),
    );
    await new Promise((r) => setTimeout(r, 0));
    deliver("webview:error", { label: "identify-1", error: "not this one" });
    await new Promise((r) => setTimeout(r, 0));
    expect(settled).toBeNull();
    deliver("webview:error", { label: "customer-display", error: "no display" });
    await created;
    expect(settled).toBe("no display");
  });
});
