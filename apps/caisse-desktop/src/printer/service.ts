import { buildCodeTableProbe, buildReceiptBytes, type ReceiptRow } from "@pelzo/caisse-core";
import { invoke } from "../platform/invoke";
import { hasSystemPrinting, isInsideShell } from "../platform/shell";
import { normalisePrinterCode, PrinterError } from "./errors";
import type { PrinterSettings } from "./settings";

// The interface's one way to a receipt printer. It never chooses between
// printing and a PDF, and keeps no queue: each caller guards its own button.

export type PrintTarget = { kind: "network"; host: string; port: number } | { kind: "system"; queue: string };

/** Whether these settings can print here; the port is left to the host to judge. */
export function isPrinterConfigured(settings: PrinterSettings): boolean {
  if (!isInsideShell()) return false;
  switch (settings.link) {
    case "network":
      return typeof settings.host === "string" && settings.host.trim() !== "";
    case "system":
      return hasSystemPrinting() && typeof settings.queue === "string" && settings.queue.trim() !== "";
    default:
      return false;
  }
}

function targetFor(settings: PrinterSettings): PrintTarget {
  return settings.link === "network"
    ? { kind: "network", host: settings.host.trim(), port: settings.port }
    : { kind: "system", queue: settings.queue.trim() };
}

/** Sends encoded bytes with the settings exactly as given; rejects with a `PrinterError`. */
export async function printBytes(bytes: Uint8Array | readonly number[], settings: PrinterSettings): Promise<void> {
  if (!isInsideShell()) throw new PrinterError("PRINTER_NOT_AVAILABLE");
  if (!isPrinterConfigured(settings)) throw new PrinterError("PRINTER_NOT_CONFIGURED");
  try {
    await invoke("print_raw", { target: targetFor(settings), bytes: Array.from(bytes) });
  } catch (reason) {
    throw new PrinterError(normalisePrinterCode(reason));
  }
}

function encode(build: () => number[]): number[] {
  try {
    return build();
  } catch {
    throw new PrinterError("PRINTER_WRITE_FAILED");
  }
}

/** Encodes the rows for the settings' paper and table, then prints them. */
export async function printRows(rows: readonly ReceiptRow[], settings: PrinterSettings): Promise<void> {
  const bytes = encode(() =>
    buildReceiptBytes(rows, { columns: settings.columns, codeTable: settings.codeTable, cut: settings.cut }),
  );
  await printBytes(bytes, settings);
}

/** Prints the list of character tables, for finding the one whose accents come out right. */
export async function printCodeTableProbe(settings: PrinterSettings): Promise<void> {
  const bytes = encode(() => buildCodeTableProbe({ cut: settings.cut }));
  await printBytes(bytes, settings);
}

/** The operating system's print queues; empty where there are none to list or the listing fails. */
export async function listPrinterQueues(): Promise<string[]> {
  if (!hasSystemPrinting()) return [];
  try {
    const names = await invoke<unknown>("list_system_printers");
    return Array.isArray(names) ? names.filter((n): n is string => typeof n === "string") : [];
  } catch {
    return [];
  }
}
