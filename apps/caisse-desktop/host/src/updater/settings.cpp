#include "updater/settings.hpp"

#include <cstdlib>

#ifndef CAISSE_BUILD_RELEASES_BASE
#define CAISSE_BUILD_RELEASES_BASE ""
#endif
#ifndef CAISSE_BUILD_UPDATE_PUBKEY
#define CAISSE_BUILD_UPDATE_PUBKEY ""
#endif

namespace caisse::updater {

namespace {

std::optional<std::string> non_empty(const EnvLookup& env, const char* name) {
    auto v = env(name);
    if (!v || v->empty()) return std::nullopt;
    return v;
}

}  // namespace

TestOverrides parse_test_overrides(const EnvLookup& env) {
    TestOverrides o;
    o.releases_base = non_empty(env, "CAISSE_TEST_RELEASES_BASE");
    o.update_pubkey = non_empty(env, "CAISSE_TEST_UPDATE_PUBKEY");
    if (auto delay = non_empty(env, "CAISSE_TEST_WATCHDOG_DELAY_MS")) {
        long long ms = 0;
        bool digits = delay->size() <= 12;
        for (char c : *delay) {
            if (c < '0' || c > '9') digits = false;
            if (digits) ms = ms * 10 + (c - '0');
        }
        if (digits) o.watchdog_delay = std::chrono::milliseconds(ms);
    }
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
    return s;
}

std::chrono::milliseconds boot_watchdog_delay() {
    return test_overrides().watchdog_delay.value_or(std::chrono::seconds(20));
}

}  // namespace caisse::updater
