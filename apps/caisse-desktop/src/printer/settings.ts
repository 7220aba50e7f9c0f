import { useSyncExternalStore } from "react";
import { RECEIPT_COLUMNS, type ReceiptColumns } from "@pelzo/caisse-core";
import { readSetting, writeSetting } from "../platform/storage";

export type PrinterLink = "none" | "network" | "system";

export interface PrinterSettings {
  readonly link: PrinterLink;
  /** Printer name or IP address, kept as typed; trimmed when a print is sent. */
  readonly host: string;
  readonly port: number;
  /** Operating-system queue name, kept as typed. */
  readonly queue: string;
  readonly columns: ReceiptColumns;
  readonly cut: boolean;
  readonly codeTable: number;
}

export const PRINTER_SETTINGS_KEY = "caisse.printer";
export const DEFAULT_PRINTER_PORT = 9100;

export const DEFAULT_PRINTER_SETTINGS: PrinterSettings = Object.freeze({
  link: "none",
  host: "",
  port: DEFAULT_PRINTER_PORT,
  queue: "",
  columns: 48,
  cut: true,
  codeTable: 19,
});

const isIntegerIn = (v: unknown, min: number, max: number): v is number =>
  typeof v === "number" && Number.isInteger(v) && v >= min && v <= max;

/** Keeps each acceptable field and puts the default in place of the others; drops unknown keys. */
export function sanitisePrinterSettings(value: unknown): PrinterSettings {
  const v: Record<string, unknown> = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  const d = DEFAULT_PRINTER_SETTINGS;
  // Built in the stored key order: the JSON text is written from this object.
  return Object.freeze({
    link: v.link === "network" || v.link === "system" ? v.link : "none",
    host: typeof v.host === "string" ? v.host : d.host,
    port: isIntegerIn(v.port, 1, 65535) ? v.port : d.port,
    queue: typeof v.queue === "string" ? v.queue : d.queue,
    columns: (RECEIPT_COLUMNS as readonly unknown[]).includes(v.columns) ? (v.columns as ReceiptColumns) : d.columns,
    cut: typeof v.cut === "boolean" ? v.cut : d.cut,
    codeTable: isIntegerIn(v.codeTable, 0, 255) ? v.codeTable : d.codeTable,
  });
}

/** The record in storage; the defaults when there is none or it cannot be read. */
export function loadPrinterSettings(): PrinterSettings {
  const raw = readSetting(PRINTER_SETTINGS_KEY);
  if (raw === null) return DEFAULT_PRINTER_SETTINGS;
  try {
    return sanitisePrinterSettings(JSON.parse(raw));
  } catch {
    return DEFAULT_PRINTER_SETTINGS;
  }
}

// Read once per page: a save in another window shows after a reload.
let current: PrinterSettings = loadPrinterSettings();
const listeners = new Set<() => void>();

export function currentPrinterSettings(): PrinterSettings {
  return current;
}

export function savePrinterSettings(settings: PrinterSettings): void {
  current = sanitisePrinterSettings(settings);
  // A full or disabled storage still changes the settings for this page.
  writeSetting(PRINTER_SETTINGS_KEY, JSON.stringify(current));
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (e) {
      console.error("printer settings: a listener failed", e);
    }
  }
}

export function subscribePrinterSettings(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** The current settings and the save function; the component renders again on every save. */
export function usePrinterSettings(): readonly [PrinterSettings, (settings: PrinterSettings) => void] {
  const settings = useSyncExternalStore(subscribePrinterSettings, currentPrinterSettings, currentPrinterSettings);
  return [settings, savePrinterSettings] as const;
}
