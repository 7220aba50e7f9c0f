/*
 * Checks that JSON is measured for nesting and size before it is accepted, and that malformed text
 * gives no value.
 */
#include "framework/json_limits.hpp"

#include <gtest/gtest.h>

#include <string>

namespace caisse {
namespace {

std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsonLimits, DepthCountsContainersNotBracketsInStrings) {
    // The object, the array and the inner object make 3. The brackets within the string do not
    // count, nor does one after an escaped quote.
    EXPECT_EQ(json_nesting_depth(R"({"a":[1,{"b":"[[[{{"}]})", 100), 3u);
    EXPECT_EQ(json_nesting_depth(R"("\"[")", 100), 0u);
    EXPECT_EQ(json_nesting_depth("42", 100), 0u);
}

TEST(JsonLimits, RefusesTooDeepTooLargeAndMalformed) {
    // Without explicit limits, 64 levels are the deepest accepted.
    EXPECT_TRUE(parse_json_bounded(nested(64)).has_value());
    EXPECT_FALSE(parse_json_bounded(nested(65)).has_value());
    // A body as deep as a hostile manifest is refused without recursing.
    EXPECT_FALSE(parse_json_bounded(nested(50000), {.max_bytes = 1u << 20, .max_depth = 64}).has_value());
    // The text is 18 bytes long, over the limit of 10, though its depth is fine.
    EXPECT_FALSE(parse_json_bounded(R"({"a":"0123456789"})", {.max_bytes = 10, .max_depth = 8}).has_value());
    EXPECT_FALSE(parse_json_bounded("{\"a\":").has_value());
    auto ok = parse_json_bounded(R"({"version":"1.2.3"})");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ((*ok)["version"], "1.2.3");
}

}  // namespace
}  // namespace caisse
