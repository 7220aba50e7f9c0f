/*
 * Checks version parsing and ordering: the first test compares pairs by precedence, the second
 * lists texts that must not parse.
 */
#include <gtest/gtest.h>

#include "framework/semver.hpp"

namespace caisse::updater {
namespace {

// Returns 99 when either text fails to parse, a value no case expects, so the comparison fails as
// well and nothing empty is dereferenced.
int order(const char* a, const char* b) {
    auto x = parse_semver(a);
    auto y = parse_semver(b);
    EXPECT_TRUE(x && y) << a << " / " << b;
    if (!x || !y) return 99;
    return compare(*x, *y);
}

// The expected values are exact, so compare must return -1, 0 or 1 and not just the right sign.
TEST(SemVer, OrdersByPrecedence) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.114.0", "1.114.0", 0},
        {"1.115.0", "1.114.0", 1},
        {"1.114.1", "1.114.0", 1},
        {"2.0.0", "1.999.999", 1},
        {"1.10.0", "1.9.0", 1},           // numeric, not text
        {"1.115.0-rc.1", "1.115.0", -1},  // a pre-release precedes its release
        {"1.115.0-rc.1", "1.114.0", 1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},  // numeric identifiers first
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0-rc.1", "1.0.0-beta.11", 1},
        {"1.114.0+build.7", "1.114.0", 0},  // build metadata does not count
        {"v1.115.0", "1.114.0", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(order(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// Leading zeros, empty identifiers, surrounding spaces and non-ASCII letters are refused. The last
// number has 20 digits and exceeds 64 bits, so it must fail and not wrap around.
TEST(SemVer, RejectsWhatIsNotAVersion) {
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b",
                            "1.2.x", " 1.2.3", "1.2.3 ", "1.2.3-é", "99999999999999999999.0.0"})
        EXPECT_FALSE(parse_semver(bad)) << '"' << bad << '"';
}

}  // namespace
}  // namespace caisse::updater
