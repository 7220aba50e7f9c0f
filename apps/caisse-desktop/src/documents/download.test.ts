import { afterEach, describe, expect, it, vi } from "vitest";
import { downloadDocument } from "./download";
import { openExternal } from "./external";

type Handler = (args: Record<string, unknown>) => unknown;

function inHost(handlers: Record<string, Handler>) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  window.__CAISSE_SHELL__ = {
    invoke: async (cmd, args = {}) => {
      calls.push([cmd, args]);
      const h = handlers[cmd];
      if (!h) throw `Command ${cmd} not allowed by ACL`;
      return h(args);
    },
    listen: async () => () => undefined,
  };
  return calls;
}

function response(status: number): Record<string, Handler> {
  return {
    "http.fetch": () => 1,
    "http.send": () => ({ status, statusText: "", url: "https://docs.example.com/f.pdf", headers: [], rid: 2 }),
    "http.read_body": () => btoa("%PDF"),
    "http.cancel_body": () => null,
  };
}

describe("download by address and external addresses", () => {
  afterEach(() => {
    delete window.__CAISSE_SHELL__;
    vi.restoreAllMocks();
  });

  it("fails with the status and drops the body of a failed answer", async () => {
    const calls = inHost(response(404));
    await expect(downloadDocument("https://docs.example.com/f.pdf", "f.pdf")).rejects.toThrow(/^HTTP 404$/);
    expect(calls.map(([cmd]) => cmd)).toEqual(["http.fetch", "http.send", "http.cancel_body"]);
  });

  it("saves the body of a successful answer", async () => {
    const written: unknown[] = [];
    inHost({
      ...response(200),
      "path.resolve_directory": () => "/d",
      "path.join": ({ paths }) => (paths as string[]).join("/"),
      "fs.exists": () => false,
      "fs.write_file": (args) => written.push(args),
      "opener.open_path": () => null,
    });
    expect(await downloadDocument("https://docs.example.com/f.pdf", "f.pdf")).toBe("opened");
    expect(written).toEqual([{ path: "/d/f.pdf", data: btoa("%PDF"), options: { createNew: true } }]);
  });

  it("uses new tabs without opener in a browser", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    expect(await downloadDocument("https://docs.example.com/f.pdf", "f.pdf")).toBe("downloaded");
    await openExternal("mailto:shop@example.com");
    expect(open.mock.calls).toEqual([
      ["https://docs.example.com/f.pdf", "_blank", "noopener,noreferrer"],
      ["mailto:shop@example.com", "_blank", "noopener,noreferrer"],
    ]);
  });

  it("hands external addresses to the opener inside the application", async () => {
    const calls = inHost({ "opener.open_url": () => null });
    await openExternal("tel:+33123456789");
    expect(calls).toEqual([["opener.open_url", { url: "tel:+33123456789" }]]);
    inHost({});
    await expect(openExternal("ftp://x")).rejects.toBe("Command opener.open_url not allowed by ACL");
  });
});
