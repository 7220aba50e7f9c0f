import { afterEach, describe, expect, it } from "vitest";
import { hostFetch } from "./http";

type Call = [string, Record<string, unknown>];

function inHost(handlers: Record<string, (args: Record<string, unknown>) => unknown>): Call[] {
  const calls: Call[] = [];
  window.__CAISSE_SHELL__ = {
    invoke: async (cmd, args = {}) => {
      calls.push([cmd, args]);
      const h = handlers[cmd];
      return h ? h(args) : null;
    },
    listen: async () => () => undefined,
  };
  return calls;
}

const answer = {
  status: 201,
  statusText: "Created",
  url: "https://api.example.com/x",
  headers: [
    ["Content-Type", "application/json"],
    ["Set-Cookie", "a=1"],
    ["bad header", "x"],
  ],
  rid: 9,
};

describe("hostFetch", () => {
  afterEach(() => {
    delete window.__CAISSE_SHELL__;
  });

  it("fetches, sends and reads the body once", async () => {
    const calls = inHost({
      "http.fetch": () => 4,
      "http.send": () => answer,
      "http.read_body": () => btoa('{"id":3}'),
    });
    const r = await hostFetch("https://api.example.com/x", {
      method: "post",
      headers: { Authorization: "Bearer t" },
      body: "é",
    });
    expect(calls[0]).toEqual([
      "http.fetch",
      {
        method: "POST",
        url: "https://api.example.com/x",
        headers: [["Authorization", "Bearer t"]],
        data: "w6k=",
        connectTimeout: null,
        maxRedirections: null,
      },
    ]);
    expect(calls[1]).toEqual(["http.send", { rid: 4 }]);
    expect([r.status, r.statusText, r.ok, r.url]).toEqual([201, "Created", true, "https://api.example.com/x"]);
    expect(r.headers.get("content-type")).toBe("application/json");
    expect(await r.json()).toEqual({ id: 3 });
    expect(await r.text()).toBe('{"id":3}');
    expect(calls.filter(([cmd]) => cmd === "http.read_body")).toHaveLength(1);
  });

  it("an abort while sending cancels the host request and rejects as an abort", async () => {
    let release: (v: unknown) => void = () => undefined;
    const calls = inHost({
      "http.fetch": () => 5,
      "http.send": () =>
        new Promise((_, reject) => {
          release = reject;
        }),
      "http.cancel": () => {
        release("request cancelled");
        return null;
      },
    });
    const controller = new AbortController();
    const pending = hostFetch("https://example.com/slow", { signal: controller.signal });
    await new Promise((r) => setTimeout(r, 0));
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    expect(calls.map(([cmd]) => cmd)).toEqual(["http.fetch", "http.send", "http.cancel"]);
  });

  it("passes the host's refusal on and never sends an aborted request", async () => {
    inHost({
      "http.fetch": () => {
        throw "forbidden url: http://example.com/";
      },
    });
    await expect(hostFetch("http://example.com/")).rejects.toBe("forbidden url: http://example.com/");
    const calls = inHost({});
    const controller = new AbortController();
    controller.abort();
    await expect(hostFetch("https://example.com/", { signal: controller.signal })).rejects.toMatchObject({
      name: "AbortError",
    });
    expect(calls).toEqual([]);
  });
});
