/*
 * Issues a short-lived six-digit code and trades it once for the hub's secret. Opening stores the
 * code, its expiry and a zeroed failure count in the state the caller has locked. Later attempts
 * and status queries drop a lapsed code when they meet it, so no timer is needed. Five wrong codes
 * wipe the code and start a 60 s cooldown that blocks both opening and pairing.
 */
#include "lan_display/pairing.hpp"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "lan_display/errors.hpp"

namespace caisse::lan_display {

bool constant_time_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::string> draw_pairing_code(const RandomSource& random) {
    for (int i = 0; i < pairing_max_draws; ++i) {
        std::array<std::uint8_t, 4> b{};
        if (!random || !random(b)) return std::nullopt;
        std::uint32_t n = 0;
        std::memcpy(&n, b.data(), b.size());
        // 4294000000 is 4294 full rounds of 10^6, so each code is equally likely; the top 967296
        // values are drawn again. 1000042 gives "000042".
        if (n >= pairing_draw_limit) continue;
        char text[8];
        std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(n % 1000000u));
        return std::string(text, 6);
    }
    return std::nullopt;
}

namespace {
void wipe(std::optional<std::string>& s) {
    // Zeroed before the reset, which would otherwise leave the digits in released memory.
    if (s && !s->empty()) sodium_memzero(s->data(), s->size());
    s.reset();
}
}  // namespace

Result<LanPairing> open_pairing_locked(LanHubState& s, SteadyTime now, std::uint64_t wall_ms,
                                       const RandomSource& random) {
    if (s.cooldown_until) {
        if (now < *s.cooldown_until) return err(kLanPairingCooldown);
        s.cooldown_until.reset();
    }
    // Drawn before the old code is wiped: when the source fails, a code still open stays usable.
    auto code = draw_pairing_code(random);
    if (!code) return err(kLanPairingUnavailable);
    wipe(s.pairing_code);
    s.pairing_code = *code;
    s.pairing_expiry = now + pairing_validity;
    s.pairing_expires_at_ms = wall_ms + pairing_validity_ms;
    s.failed_attempts = 0;
    return LanPairing{std::move(*code), s.pairing_expires_at_ms};
}

void close_pairing_locked(LanHubState& s) { wipe(s.pairing_code); }

std::optional<std::string> try_pair_locked(LanHubState& s, SteadyTime now, std::string_view code) {
    if (!s.secret) return std::nullopt;
    if (s.cooldown_until) {
        if (now < *s.cooldown_until) return std::nullopt;
        s.cooldown_until.reset();
    }
    if (!s.pairing_code) return std::nullopt;
    if (now >= s.pairing_expiry) {
        wipe(s.pairing_code);
        return std::nullopt;
    }
    if (constant_time_equal(*s.pairing_code, code)) {
        wipe(s.pairing_code);  // one code pairs one display
        return *s.secret;
    }
    // A code of the wrong length counts as a failure too.
    ++s.failed_attempts;
    if (s.failed_attempts >= pairing_max_failures) {
        wipe(s.pairing_code);
        s.cooldown_until = now + pairing_cooldown;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> pairing_status_locked(LanHubState& s, SteadyTime now) {
    if (!s.pairing_code) return std::nullopt;
    // The steady clock decides; the wall-clock value is only reported.
    if (now < s.pairing_expiry) return s.pairing_expires_at_ms;
    wipe(s.pairing_code);
    return std::nullopt;
}

}  // namespace caisse::lan_display
