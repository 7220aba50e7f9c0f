/*
 * Checks the updater's text handling without any network: reading a Content-Length, naming a
 * status code, filling in address placeholders and reading a release manifest. The helpers take
 * plain strings, so each test sets inputs beside expected results and no order of calls matters,
 * except that a platform entry is looked up in a manifest parsed before it.
 */
#include <gtest/gtest.h>

#include "updater/http_client.hpp"
#include "updater/manifest.hpp"

namespace caisse::updater {
namespace {

TEST(ContentLength, ReadsOnlyPlainDecimal) {
    // Blanks around the number are dropped, but one inside it spoils the value. One past the
    // 64-bit maximum gives no value instead of wrapping to 0. The literal with the zero byte is
    // split in two because "\02" would be read as a single octal escape.
    struct Case {
        std::string value;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"0", 0},
        {"1048576", 1048576},
        {" 42\t", 42},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},  // overflow
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"12a", std::nullopt},
        {"-1", std::nullopt},
        {"+12", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {std::string("12\x7f", 3), std::nullopt},  // not visible ASCII
        {"12\xc3\xa9", std::nullopt},
        {std::string("1\0"
                     "2",
                     3),
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_content_length(c.value), c.expected) << '"' << c.value << '"';
}

TEST(ReasonPhrase, UsesTheStatusTable) {
    EXPECT_EQ(canonical_reason(404), "Not Found");
    EXPECT_EQ(canonical_reason(500), "Internal Server Error");
    EXPECT_EQ(canonical_reason(429), "Too Many Requests");
    // A code outside the table still gets a text, so messages built from it are never left with an
    // empty phrase.
    EXPECT_EQ(canonical_reason(599), "<unknown status code>");
    EXPECT_EQ(canonical_reason(0), "<unknown status code>");
}

TEST(Manifest, ReplacesEveryPlaceholderWherePresent) {
    // The order is current version, target, architecture, bundle type. Three of them are plain
    // strings that could be swapped unnoticed by the compiler, but not by the expected address
    // below, where the target also appears twice.
    PlaceholderValues v{"1.114.0", "linux", "x86_64", "bin"};
    EXPECT_EQ(replace_placeholders("https://r.example/caisse/latest.json", v), "https://r.example/caisse/latest.json");
    EXPECT_EQ(
        replace_placeholders("https://r/{{target}}/{{arch}}/{{current_version}}?b={{bundle_type}}&t={{target}}", v),
        "https://r/linux/x86_64/1.114.0?b=bin&t=linux");
    EXPECT_EQ(platform_key("linux", "x86_64"), "linux-x86_64");
}

TEST(Manifest, ReadsVersionNotesAndPlatformEntry) {
    auto m = parse_manifest(R"({"version":"1.115.0","notes":"Faster receipts","pub_date":"2025-03-01T10:00:00Z",
        "platforms":{"linux-x86_64":{"url":"https://r/p","signature":"c2ln"}}})");
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->version_text, "1.115.0");
    EXPECT_EQ(m->notes, "Faster receipts");
    EXPECT_EQ(m->pub_date, "2025-03-01T10:00:00Z");
    // The platform is looked up apart from parsing, so a manifest that lacks this system's entry
    // still parses and fails only here.
    auto r = platform_release(*m, "linux-x86_64");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->url, "https://r/p");
    EXPECT_EQ(r->signature, "c2ln");
}

TEST(Manifest, RefusesUnusableManifests) {
    // In order: an empty body, text that is not JSON, an array, no version, a version with two
    // parts, a version given as a number, and no platforms.
    for (const char* body : {"", "not json", "[]", R"({"platforms":{}})", R"({"version":"1.2","platforms":{}})",
                             R"({"version":115,"platforms":{}})", R"({"version":"1.115.0"})"})
        EXPECT_FALSE(parse_manifest(body)) << body;
}

}  // namespace
}  // namespace caisse::updater
