import { afterEach, describe, expect, it, vi } from "vitest";
import { DocumentNotShownError, safeFileName, saveDocument } from "./saveDocument";

type Handler = (args: Record<string, unknown>) => unknown;

// A host whose Downloads folder holds `taken` files.
function inHost(taken: string[], overrides: Record<string, Handler> = {}) {
  const written: string[] = [];
  const calls: string[] = [];
  const handlers: Record<string, Handler> = {
    "path.resolve_directory": () => "/home/u/Downloads",
    "path.join": ({ paths }) => (paths as string[]).join("/"),
    "fs.exists": ({ path }) => taken.includes(path as string),
    "fs.write_file": ({ path }) => {
      written.push(path as string);
      return null;
    },
    "opener.open_path": () => null,
    "opener.reveal_item_in_dir": () => null,
    ...overrides,
  };
  window.__CAISSE_SHELL__ = {
    invoke: async (cmd, args = {}) => {
      calls.push(cmd);
      const h = handlers[cmd];
      if (!h) throw `Command ${cmd} not allowed by ACL`;
      return h(args);
    },
    listen: async () => () => undefined,
  };
  return { written, calls };
}

const pdf = new Uint8Array([37, 80, 68, 70]);

describe("saveDocument", () => {
  afterEach(() => {
    delete window.__CAISSE_SHELL__;
    vi.restoreAllMocks();
  });

  it("takes the first free name and opens a PDF", async () => {
    const host = inHost(["/home/u/Downloads/Facture 12.pdf", "/home/u/Downloads/Facture 12 (1).pdf"]);
    expect(await saveDocument(pdf, "Facture 12.pdf")).toBe("opened");
    expect(host.written).toEqual(["/home/u/Downloads/Facture 12 (2).pdf"]);
    expect(host.calls).toContain("opener.open_path");
  });

  it("moves on when the name is taken between the check and the write", async () => {
    let first = true;
    const host = inHost([], {
      "fs.write_file": ({ path }) => {
        if (first) {
          first = false;
          throw `file already exists: ${path as string}`;
        }
        return null;
      },
    });
    expect(await saveDocument(pdf, "a.pdf")).toBe("opened");
    expect(host.calls.filter((c) => c === "fs.write_file")).toHaveLength(2);
  });

  it("shows other files in their folder, and a PDF too when nothing opens it", async () => {
    const host = inHost([]);
    expect(await saveDocument(pdf, "export.csv")).toBe("revealed");
    expect(host.calls).not.toContain("opener.open_path");
    inHost([], {
      "opener.open_path": () => {
        throw "No application is registered as handling this file";
      },
    });
    expect(await saveDocument(pdf, "a.PDF")).toBe("revealed");
  });

  it("fails with the saved path when the file cannot be shown, and never on a write failure silently", async () => {
    inHost([], {
      "opener.reveal_item_in_dir": () => {
        throw "no file manager";
      },
    });
    const shown = saveDocument(pdf, "a.csv");
    await expect(shown).rejects.toBeInstanceOf(DocumentNotShownError);
    await expect(shown).rejects.toMatchObject({ path: "/home/u/Downloads/a.csv" });
    inHost([], {
      "fs.write_file": () => {
        throw "cannot open /home/u/Downloads/a.pdf: No space left on device";
      },
    });
    await expect(saveDocument(pdf, "a.pdf")).rejects.toBe("cannot open /home/u/Downloads/a.pdf: No space left on device");
  });

  it.each([
    ["../../.bashrc", "_.._.bashrc"],
    ["Devis 2024/07.pdf", "Devis 2024_07.pdf"],
    ["a\nb\u0000.pdf", "a_b_.pdf"],
    ["...", "document"],
    ["  ticket.pdf. ", "ticket.pdf"],
    ["x".repeat(300) + ".pdf", "x".repeat(176) + ".pdf"],
  ])("keeps %j to one plain file name", (input, expected) => {
    expect(safeFileName(input)).toBe(expected);
  });

  it("downloads in a browser", async () => {
    const create = vi.fn(() => "blob:x");
    Object.assign(URL, { createObjectURL: create, revokeObjectURL: vi.fn() });
    const clicked: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    expect(await saveDocument(pdf, "Facture/12.pdf")).toBe("downloaded");
    expect(clicked[0].download).toBe("Facture_12.pdf");
    expect(create).toHaveBeenCalledOnce();
  });
});
