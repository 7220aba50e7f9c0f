import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buildCodeTableProbe, buildReceiptBytes, type ReceiptRow } from "@pelzo/caisse-core";
import { PrinterError, printerFailureKind, type PrinterErrorCode } from "./errors";
import { isPrinterConfigured, listPrinterQueues, printBytes, printCodeTableProbe, printRows } from "./service";
import { DEFAULT_PRINTER_SETTINGS, type PrinterSettings } from "./settings";

const invoke = vi.fn();

function inHost(os: string): void {
  window.__CAISSE_SHELL__ = { invoke, listen: vi.fn(async () => () => undefined) };
  window.__CAISSE_OS__ = { type: os } as Window["__CAISSE_OS__"];
}

const network: PrinterSettings = { ...DEFAULT_PRINTER_SETTINGS, link: "network", host: "  192.168.1.80 ", port: 9100 };
const system: PrinterSettings = { ...DEFAULT_PRINTER_SETTINGS, link: "system", queue: " EPSON_TM " };

async function failureOf(promise: Promise<unknown>): Promise<PrinterError> {
  const error = await promise.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(PrinterError);
  return error as PrinterError;
}

describe("printer service", () => {
  beforeEach(() => {
    invoke.mockReset();
    invoke.mockResolvedValue(null);
  });
  afterEach(() => {
    delete window.__CAISSE_SHELL__;
    delete window.__CAISSE_OS__;
  });

  it.each([
    ["network with a host", "linux", network, true],
    ["network with blank host", "linux", { ...network, host: "   " }, false],
    ["network with port 0", "linux", { ...network, port: 0 }, true],
    ["system queue on Linux", "linux", system, true],
    ["system queue on macOS", "macos", system, true],
    ["system queue on Windows", "windows", system, false],
    ["system with blank queue", "linux", { ...system, queue: " " }, false],
    ["no link", "linux", { ...network, link: "none" as const }, false],
  ])("%s: configured is %s", (_name, os, settings, expected) => {
    inHost(os);
    expect(isPrinterConfigured(settings)).toBe(expected);
  });

  it("is never configured outside the host", () => {
    expect(isPrinterConfigured(network)).toBe(false);
  });

  it("sends the bytes to the trimmed host and the port as given", async () => {
    inHost("windows");
    await expect(printBytes(new Uint8Array([0x1b, 0x40, 0x0a]), network)).resolves.toBeUndefined();
    expect(invoke).toHaveBeenCalledExactlyOnceWith("print_raw", {
      target: { kind: "network", host: "192.168.1.80", port: 9100 },
      bytes: [0x1b, 0x40, 0x0a],
    });
  });

  it("sends to the trimmed queue for a system link", async () => {
    inHost("linux");
    await printBytes([1, 2], system);
    expect(invoke).toHaveBeenCalledWith("print_raw", { target: { kind: "system", queue: "EPSON_TM" }, bytes: [1, 2] });
  });

  it.each<[string, Window["__CAISSE_SHELL__"] | "os", PrinterSettings, PrinterErrorCode]>([
    ["outside the host", undefined, network, "PRINTER_NOT_AVAILABLE"],
    ["with a blank host", "os", { ...network, host: " " }, "PRINTER_NOT_CONFIGURED"],
    ["with a system link on Windows", "os", system, "PRINTER_NOT_CONFIGURED"],
  ])("refuses %s before calling the host", async (_name, shell, settings, code) => {
    if (shell === "os") inHost("windows");
    const error = await failureOf(printBytes([1], settings));
    expect(error.code).toBe(code);
    expect(error.message).toBe(code);
    expect(error.name).toBe("PrinterError");
    expect(printerFailureKind(error.code)).toBe("misconfigured");
    expect(invoke).not.toHaveBeenCalled();
  });

  it.each([
    ["PRINTER_UNREACHABLE", "PRINTER_UNREACHABLE", "unreachable"],
    ["PRINTER_QUEUE_UNAVAILABLE", "PRINTER_QUEUE_UNAVAILABLE", "unreachable"],
    ["PRINTER_WRITE_FAILED", "PRINTER_WRITE_FAILED", "interrupted"],
    ["PRINTER_ADDRESS_INVALID", "PRINTER_ADDRESS_INVALID", "misconfigured"],
    ["PRINTER_QUEUE_INVALID", "PRINTER_QUEUE_INVALID", "misconfigured"],
    ["PRINTER_SYSTEM_UNSUPPORTED", "PRINTER_SYSTEM_UNSUPPORTED", "misconfigured"],
    ["PRINTER_NOT_CONFIGURED", "PRINTER_NOT_CONFIGURED", "misconfigured"],
    ["PRINTER_NOT_AVAILABLE", "PRINTER_NOT_AVAILABLE", "misconfigured"],
    ["invalid argument `target`", "PRINTER_WRITE_FAILED", "interrupted"],
    ["printer_unreachable", "PRINTER_WRITE_FAILED", "interrupted"],
    [" PRINTER_UNREACHABLE", "PRINTER_WRITE_FAILED", "interrupted"],
    [new Error("PRINTER_UNREACHABLE"), "PRINTER_WRITE_FAILED", "interrupted"],
    [undefined, "PRINTER_WRITE_FAILED", "interrupted"],
  ])("the host's answer %j fails with %s (%s)", async (answer, code, kind) => {
    inHost("linux");
    invoke.mockRejectedValue(answer);
    const error = await failureOf(printBytes([1], network));
    expect(error.code).toBe(code);
    expect(printerFailureKind(error.code)).toBe(kind);
  });

  it("a bridge that throws instead of rejecting still gives a printer error", async () => {
    inHost("linux");
    invoke.mockImplementation(() => {
      throw "bridge unavailable";
    });
    expect((await failureOf(printBytes([1], network))).code).toBe("PRINTER_WRITE_FAILED");
  });

  it("encodes rows with the settings' paper, table and cut", async () => {
    inHost("linux");
    const rows: ReceiptRow[] = [{ kind: "text", text: "Café", emphasis: "normal" }, { kind: "blank" }];
    const settings = { ...network, columns: 32 as const, codeTable: 16, cut: false };
    await printRows(rows, settings);
    expect(invoke.mock.calls[0][1].bytes).toEqual(buildReceiptBytes(rows, { columns: 32, codeTable: 16, cut: false }));
  });

  it("prints the code-table probe with the settings' cut", async () => {
    inHost("linux");
    await printCodeTableProbe({ ...network, cut: false });
    expect(invoke.mock.calls[0][1].bytes).toEqual(buildCodeTableProbe({ cut: false }));
  });

  it("refuses to print rows outside the host", async () => {
    expect((await failureOf(printRows([], network))).code).toBe("PRINTER_NOT_AVAILABLE");
  });

  describe("queue list", () => {
    it.each([undefined, "windows", "android"])("is empty without asking the host on %s", async (os) => {
      if (os) inHost(os);
      await expect(listPrinterQueues()).resolves.toEqual([]);
      expect(invoke).not.toHaveBeenCalled();
    });

    it("answers the host's queues on Linux", async () => {
      inHost("linux");
      invoke.mockResolvedValue(["EPSON_TM", "Brother"]);
      await expect(listPrinterQueues()).resolves.toEqual(["EPSON_TM", "Brother"]);
      expect(invoke).toHaveBeenCalledWith("list_system_printers", {});
    });

    it.each([
      ["a refusal", () => invoke.mockRejectedValue("PRINTER_QUEUE_UNAVAILABLE")],
      ["a throwing bridge", () => invoke.mockImplementation(() => { throw new Error("gone"); })],
      ["an answer that is not a list", () => invoke.mockResolvedValue({ queues: [] })],
    ])("is empty after %s", async (_name, arrange) => {
      inHost("macos");
      arrange();
      await expect(listPrinterQueues()).resolves.toEqual([]);
    });
  });
});
