// The printing error vocabulary of the interface: the host's codes, the ones
// this service raises itself, and the three kinds screens word their message by.

export const PRINTER_ERROR_CODES = [
  "PRINTER_UNREACHABLE",
  "PRINTER_ADDRESS_INVALID",
  "PRINTER_WRITE_FAILED",
  "PRINTER_QUEUE_INVALID",
  "PRINTER_QUEUE_UNAVAILABLE",
  "PRINTER_SYSTEM_UNSUPPORTED",
  "PRINTER_NOT_CONFIGURED",
  "PRINTER_NOT_AVAILABLE",
] as const;

export type PrinterErrorCode = (typeof PRINTER_ERROR_CODES)[number];

/**
 * unreachable: nothing reached the printer; interrupted: the transfer broke
 * off and the printout may be incomplete; misconfigured: the settings are
 * wrong or printing is impossible here.
 */
export type PrinterFailureKind = "unreachable" | "interrupted" | "misconfigured";

export class PrinterError extends Error {
  readonly code: PrinterErrorCode;

  constructor(code: PrinterErrorCode) {
    super(code);
    this.name = "PrinterError";
    this.code = code;
  }
}

/** The code itself when it is one of ours, compared whole; anything else is a failed write. */
export function normalisePrinterCode(value: unknown): PrinterErrorCode {
  return typeof value === "string" && (PRINTER_ERROR_CODES as readonly string[]).includes(value)
    ? (value as PrinterErrorCode)
    : "PRINTER_WRITE_FAILED";
}

export function printerFailureKind(code: string): PrinterFailureKind {
  switch (code) {
    case "PRINTER_UNREACHABLE":
    case "PRINTER_QUEUE_UNAVAILABLE":
      return "unreachable";
    case "PRINTER_WRITE_FAILED":
      return "interrupted";
    default:
      return "misconfigured";
  }
}
