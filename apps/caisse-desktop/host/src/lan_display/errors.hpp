/*
 * Gives the LAN display's failure codes as constants that any source file may include without a
 * duplicate definition; they are plain C strings, so == between two pointers compares addresses
 * and not text.
 */
#pragma once

namespace caisse::lan_display {

// The LAN display commands' failures, as the page reads them.
inline constexpr const char* kLanBindFailed = "LAN_BIND_FAILED";
inline constexpr const char* kLanNotMainWindow = "LAN_NOT_MAIN_WINDOW";
inline constexpr const char* kLanNotRunning = "LAN_NOT_RUNNING";
inline constexpr const char* kLanFrameTooLarge = "LAN_FRAME_TOO_LARGE";
inline constexpr const char* kLanFrameHasLineBreak = "LAN_FRAME_HAS_LINE_BREAK";
inline constexpr const char* kLanBadSecret = "LAN_BAD_SECRET";
inline constexpr const char* kLanPairingCooldown = "LAN_PAIRING_COOLDOWN";
inline constexpr const char* kLanPairingUnavailable = "LAN_PAIRING_UNAVAILABLE";

}  // namespace caisse::lan_display
