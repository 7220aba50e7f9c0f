#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/result.hpp"
#include "lan_display/hub.hpp"

namespace caisse::lan_display {

inline constexpr std::chrono::seconds pairing_validity{300};
inline constexpr std::uint64_t pairing_validity_ms = 300000;
inline constexpr std::chrono::seconds pairing_cooldown{60};
inline constexpr std::uint32_t pairing_max_failures = 5;
inline constexpr int pairing_max_draws = 64;
// Largest multiple of 10^6 below 2^32: draws at or above it would bias the code.
inline constexpr std::uint32_t pairing_draw_limit = 4294000000u;

// Compares every byte pair without stopping early; false at once when the
// lengths differ (the length is not the secret).
bool constant_time_equal(std::string_view a, std::string_view b);

// Six decimal digits, zero-padded, by rejection sampling; nullopt when the
// source fails or 64 draws all land at or above the limit.
std::optional<std::string> draw_pairing_code(const RandomSource& random);

// The pairing state machine, on a state whose lock the caller holds.
Result<LanPairing> open_pairing_locked(LanHubState& s, SteadyTime now, std::uint64_t wall_ms,
                                       const RandomSource& random);
void close_pairing_locked(LanHubState& s);
std::optional<std::string> try_pair_locked(LanHubState& s, SteadyTime now, std::string_view code);
std::optional<std::uint64_t> pairing_status_locked(LanHubState& s, SteadyTime now);

}  // namespace caisse::lan_display
