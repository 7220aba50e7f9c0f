#include "updater/settings.hpp"

#include <algorithm>
#include <cstdlib>

#ifndef CAISSE_BUILD_RELEASES_BASE
#define CAISSE_BUILD_RELEASES_BASE ""
#endif
#ifndef CAISSE_BUILD_UPDATE_PUBKEY
#define CAISSE_BUILD_UPDATE_PUBKEY ""
#endif

namespace caisse::updater {

namespace {

// A variable set to an empty text counts as unset, so the built-in value applies.
std::optional<std::string> non_empty(const EnvLookup& env, const char* name) {
    auto v = env(name);
    if (!v || v->empty()) return std::nullopt;
    return v;
}

std::optional<std::chrono::milliseconds> milliseconds_of(const EnvLookup& env, const char* name) {
    auto text = non_empty(env, name);
    // Twelve digits reach at most 999999999999, which keeps the sum below from overflowing. "1500"
    // builds up as 1, 15, 150, 1500, while a sign, blank or decimal point discards the whole
    // value.
    if (!text || text->size() > 12) return std::nullopt;
    long long ms = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        ms = ms * 10 + (c - '0');
    }
    return std::chrono::milliseconds(ms);
}

}  // namespace

TestOverrides parse_test_overrides(const EnvLookup& env) {
    TestOverrides o;
    o.releases_base = non_empty(env, "CAISSE_TEST_RELEASES_BASE");
    o.update_pubkey = non_empty(env, "CAISSE_TEST_UPDATE_PUBKEY");
    o.watchdog_delay = milliseconds_of(env, "CAISSE_TEST_WATCHDOG_DELAY_MS");
    o.update_time_limit = milliseconds_of(env, "CAISSE_TEST_UPDATE_TIME_LIMIT_MS");
    o.low_speed_time = milliseconds_of(env, "CAISSE_TEST_LOW_SPEED_TIME_MS");
    return o;
}

TestOverrides test_overrides() {
#ifdef CAISSE_AUTOMATION
    return parse_test_overrides([](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (!v) return std::nullopt;
        return std::string(v);
    });
#else
    return {};
#endif
}

// Trailing slashes are dropped first, so "base" and "base//" both give "base/latest.json".
std::string manifest_address(std::string_view releases_base) {
    while (!releases_base.empty() && releases_base.back() == '/') releases_base.remove_suffix(1);
    return std::string(releases_base) + "/latest.json";
}

UpdaterSettings configured_updater_settings(std::string current_version) {
    auto overrides = test_overrides();
    UpdaterSettings s;
    s.endpoints = {manifest_address(overrides.releases_base.value_or(CAISSE_BUILD_RELEASES_BASE))};
    s.pubkey = overrides.update_pubkey.value_or(CAISSE_BUILD_UPDATE_PUBKEY);
    s.current_version = std::move(current_version);
    if (auto limit = overrides.update_time_limit) {
        s.check_time_limit = *limit;
        s.download_limit = {*limit, s.download_limit.min_bytes_per_second, *limit, *limit};
    }
    if (auto crawl = overrides.low_speed_time)
        s.low_speed.time = std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(*crawl));
    return s;
}

std::chrono::milliseconds boot_watchdog_delay() {
    // An override of 0 is still a value and gives no delay, not the 20 seconds.
    return test_overrides().watchdog_delay.value_or(std::chrono::seconds(20));
}

}  // namespace caisse::updater
