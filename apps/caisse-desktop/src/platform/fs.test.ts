import { afterEach, describe, expect, it } from "vitest";
import { FileHandle, fromBase64, isAlreadyExists, open, toBase64, writeFile } from "./fs";

type Call = [string, Record<string, unknown>];

function inHost(answers: Record<string, unknown>): Call[] {
  const calls: Call[] = [];
  window.__CAISSE_SHELL__ = {
    invoke: async (cmd, args = {}) => {
      calls.push([cmd, args]);
      return answers[cmd] ?? null;
    },
    listen: async () => () => undefined,
  };
  return calls;
}

describe("fs wrapper", () => {
  afterEach(() => {
    delete window.__CAISSE_SHELL__;
  });

  it("carries every byte value through base64, across chunk boundaries", () => {
    const bytes = new Uint8Array(70_000).map((_, i) => (i * 7) % 256);
    const text = toBase64(bytes);
    expect(text).toBe(Buffer.from(bytes).toString("base64"));
    expect(fromBase64(text)).toEqual(bytes);
    expect(toBase64(new Uint8Array())).toBe("");
  });

  it("writes through the host with base64 data and its options", async () => {
    const calls = inHost({});
    await writeFile("/home/u/Downloads/a.pdf", new Uint8Array([37, 80, 0, 255]), { createNew: true });
    expect(calls).toEqual([
      ["fs.write_file", { path: "/home/u/Downloads/a.pdf", data: "JVAA/w==", options: { createNew: true } }],
    ]);
  });

  it("opens a handle that writes and closes by its resource id", async () => {
    const calls = inHost({ "fs.open": 7, "fs.write": 2 });
    const file = await open("/home/u/Downloads/log.txt", { write: true, create: true });
    expect(file).toBeInstanceOf(FileHandle);
    expect(await file.write(new Uint8Array([1, 2]))).toBe(2);
    await file.close();
    expect(calls.map(([cmd, args]) => [cmd, args.rid])).toEqual([
      ["fs.open", undefined],
      ["fs.write", 7],
      ["resources.close", 7],
    ]);
  });

  it("recognises the host's already-exists refusal only", () => {
    expect(isAlreadyExists("file already exists: /d/a.pdf")).toBe(true);
    expect(isAlreadyExists("forbidden path: /d/a.pdf")).toBe(false);
    expect(isAlreadyExists(new Error("file already exists: /d/a.pdf"))).toBe(false);
  });
});
