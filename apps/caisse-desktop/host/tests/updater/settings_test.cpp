/*
 * Checks how the updater's settings are built, with and without the CAISSE_TEST_ variables. The
 * parsing tests pass a map through a lookup function, so they never touch the process environment.
 * One test does set real variables, and its expectations depend on whether CAISSE_AUTOMATION is
 * defined. The remaining tests pin the default crawl limit and the manifest address.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "updater/settings.hpp"

namespace caisse::updater {
namespace {

// The lookup gives nullopt for a name missing from the map, so an unset variable and one set to an
// empty string reach the parser as different inputs.
TestOverrides parse(std::map<std::string, std::string> env) {
    return parse_test_overrides([&](const char* name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    });
}

TEST(TestOverrides, ReadsTheVariables) {
    auto o = parse({{"CAISSE_TEST_RELEASES_BASE", "http://127.0.0.1:8123/caisse"},
                    {"CAISSE_TEST_UPDATE_PUBKEY", "a2V5"},
                    {"CAISSE_TEST_WATCHDOG_DELAY_MS", "250"},
                    {"CAISSE_TEST_UPDATE_TIME_LIMIT_MS", "4000"},
                    {"CAISSE_TEST_LOW_SPEED_TIME_MS", "1500"}});
    EXPECT_EQ(o.releases_base, "http://127.0.0.1:8123/caisse");
    EXPECT_EQ(o.update_pubkey, "a2V5");
    EXPECT_EQ(o.watchdog_delay, std::chrono::milliseconds(250));
    EXPECT_EQ(o.update_time_limit, std::chrono::milliseconds(4000));
    EXPECT_EQ(o.low_speed_time, std::chrono::milliseconds(1500));
}

TEST(TestOverrides, IgnoresEmptyAndMalformedValues) {
    EXPECT_FALSE(parse({}).releases_base);
    auto o = parse({{"CAISSE_TEST_RELEASES_BASE", ""}, {"CAISSE_TEST_WATCHDOG_DELAY_MS", "-5"}});
    EXPECT_FALSE(o.releases_base);
    EXPECT_FALSE(o.watchdog_delay);
    // The last value fits in 64 bits but is over 300 years in milliseconds, so checking for 64-bit
    // overflow alone would not reject it.
    for (const char* bad : {"", "1.5", "20s", "9999999999999"})
        EXPECT_FALSE(parse({{"CAISSE_TEST_WATCHDOG_DELAY_MS", bad}}).watchdog_delay) << bad;
}

// Release builds ignore the variables; test builds take them.
TEST(TestOverrides, OnlyTestBuildsReadTheEnvironment) {
    // The final 1 makes setenv replace a value already present in the environment.
    setenv("CAISSE_TEST_WATCHDOG_DELAY_MS", "5", 1);
    setenv("CAISSE_TEST_RELEASES_BASE", "http://127.0.0.1:1", 1);
    setenv("CAISSE_TEST_UPDATE_TIME_LIMIT_MS", "700", 1);
    setenv("CAISSE_TEST_LOW_SPEED_TIME_MS", "1500", 1);
    auto delay = boot_watchdog_delay();
    auto settings = configured_updater_settings("1.114.0");
    // Both results are taken by now. Clearing the variables before the checks keeps them from
    // later tests in this process: in an automation build, a leftover 1500 would turn the 60
    // seconds expected by the crawl limit test into 2.
    unsetenv("CAISSE_TEST_WATCHDOG_DELAY_MS");
    unsetenv("CAISSE_TEST_RELEASES_BASE");
    unsetenv("CAISSE_TEST_UPDATE_TIME_LIMIT_MS");
    unsetenv("CAISSE_TEST_LOW_SPEED_TIME_MS");
    // With 2^40 the normal limit exceeds an hour, whereas the override stays at 700 ms with this
    // value or none.
    const auto huge = std::optional<std::uint64_t>(1ull << 40);
#ifdef CAISSE_AUTOMATION
    EXPECT_EQ(delay, std::chrono::milliseconds(5));
    EXPECT_EQ(settings.endpoints.at(0), "http://127.0.0.1:1/latest.json");
    EXPECT_EQ(settings.check_time_limit, std::chrono::milliseconds(700));
    EXPECT_EQ(download_time_limit(settings.download_limit, huge), std::chrono::milliseconds(700));
    EXPECT_EQ(download_time_limit(settings.download_limit, std::nullopt), std::chrono::milliseconds(700));
    // Whole seconds for libcurl, rounded up.
    EXPECT_EQ(settings.low_speed.time, std::chrono::seconds(2));
#else
    EXPECT_EQ(delay, std::chrono::seconds(20));
    EXPECT_NE(settings.endpoints.at(0), "http://127.0.0.1:1/latest.json");
    EXPECT_EQ(settings.check_time_limit, std::chrono::seconds(30));
    EXPECT_GT(download_time_limit(settings.download_limit, huge), std::chrono::hours(1));
    EXPECT_EQ(settings.low_speed.time, std::chrono::seconds(60));
#endif
    EXPECT_EQ(settings.current_version, "1.114.0");
}

// A release host that crawls gives the update slot back within about a minute.
TEST(Settings, CrawlLimitIsOneKibibyteASecondForAMinute) {
    auto settings = configured_updater_settings("1.114.0");
    EXPECT_EQ(settings.low_speed.bytes_per_second, 1024);
    EXPECT_EQ(settings.low_speed.time, std::chrono::seconds(60));
    // A default-constructed request must carry the same limit as the configured settings.
    EXPECT_EQ(HttpRequest{}.low_speed.bytes_per_second, 1024);
    EXPECT_EQ(HttpRequest{}.low_speed.time, std::chrono::seconds(60));
}

TEST(Settings, ManifestSitsUnderTheReleasesBase) {
    EXPECT_EQ(manifest_address("https://releases.example/caisse"), "https://releases.example/caisse/latest.json");
    // A trailing slash on the base must not produce a double slash before latest.json.
    EXPECT_EQ(manifest_address("https://releases.example/caisse/"), "https://releases.example/caisse/latest.json");
}

}  // namespace
}  // namespace caisse::updater
