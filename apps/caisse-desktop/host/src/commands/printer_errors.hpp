#pragma once

namespace caisse::printer {

// The printing failures the page is answered with (the interface's printer
// errors name the same codes).
inline constexpr const char* kPrinterUnreachable = "PRINTER_UNREACHABLE";
inline constexpr const char* kPrinterAddressInvalid = "PRINTER_ADDRESS_INVALID";
inline constexpr const char* kPrinterWriteFailed = "PRINTER_WRITE_FAILED";
inline constexpr const char* kPrinterQueueInvalid = "PRINTER_QUEUE_INVALID";
inline constexpr const char* kPrinterQueueUnavailable = "PRINTER_QUEUE_UNAVAILABLE";
inline constexpr const char* kPrinterSystemUnsupported = "PRINTER_SYSTEM_UNSUPPORTED";

}  // namespace caisse::printer
