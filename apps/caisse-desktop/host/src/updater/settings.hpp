#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "updater/updater.hpp"

namespace caisse::updater {

// Values a test build may take from its environment instead of the build.
struct TestOverrides {
    std::optional<std::string> releases_base;                 // CAISSE_TEST_RELEASES_BASE
    std::optional<std::string> update_pubkey;                 // CAISSE_TEST_UPDATE_PUBKEY
    std::optional<std::chrono::milliseconds> watchdog_delay;  // CAISSE_TEST_WATCHDOG_DELAY_MS
    // Every update check and download ends within it, whatever its size.
    std::optional<std::chrono::milliseconds> update_time_limit;  // CAISSE_TEST_UPDATE_TIME_LIMIT_MS
    // How long a transfer may crawl before it is given up; libcurl counts
    // whole seconds, so it is rounded up to one.
    std::optional<std::chrono::milliseconds> low_speed_time;  // CAISSE_TEST_LOW_SPEED_TIME_MS
};

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// Reads the variables through `env`; empty or malformed values are ignored.
TestOverrides parse_test_overrides(const EnvLookup& env);

// The process environment's overrides in a test build (CAISSE_AUTOMATION);
// always none in a release build.
TestOverrides test_overrides();

// The release manifest under a releases base address.
std::string manifest_address(std::string_view releases_base);

// This build's updater settings: the releases base and public key given to
// CMake (CAISSE_RELEASES_BASE, CAISSE_UPDATE_PUBKEY), with test overrides.
UpdaterSettings configured_updater_settings(std::string current_version);

// 20 s, or the test override.
std::chrono::milliseconds boot_watchdog_delay();

}  // namespace caisse::updater
