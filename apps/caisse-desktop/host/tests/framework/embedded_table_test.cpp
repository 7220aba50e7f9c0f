// Checks the table generated from the interface build itself.
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <set>

#include "framework/assets.hpp"
#include "framework/json.hpp"

using namespace caisse::framework;

namespace {
// Hashes the bytes and writes the result as a quoted CSP source, using standard Base64 with
// padding. The form must match the table's entries character for character, as they are compared
// as text. The 32-byte hash becomes 44 characters, and the buffer length also counts the closing
// zero that lets it be appended as a C string.
std::string digest_of(const std::string& bytes) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
    return std::string("'sha256-") + b64 + "'";
}

bool ends_with(const std::string& s, std::string_view suffix) {
    // The length is checked first, because the subtraction would wrap around for a string shorter
    // than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

TEST(EmbeddedTable, PagesAreThereUnderTheirExactKeys) {
    const auto& t = embedded_assets();
    EXPECT_TRUE(t.lookup("/index.html"));
    EXPECT_TRUE(t.lookup("/customer-display.html"));
    EXPECT_FALSE(t.lookup("/Index.html"));
    EXPECT_FALSE(t.lookup("index.html"));
}

TEST(EmbeddedTable, EveryScriptFileHasItsDigest) {
    const auto& t = embedded_assets();
    std::set<std::string_view> digests(t.script_digests().begin(), t.script_digests().end());
    int scripts = 0;
    for (const auto& key : t.keys()) {
        if (!ends_with(key, ".js") && !ends_with(key, ".mjs")) continue;
        ++scripts;
        auto bytes = t.lookup(key);
        ASSERT_TRUE(bytes) << key;
        // The digest is taken over the decompressed file, since a browser hashes the script it
        // runs and not the stored stream.
        EXPECT_TRUE(digests.count(digest_of(*bytes))) << key;
    }
    // Without this, a table with no scripts at all would pass the loop above unchecked.
    EXPECT_GT(scripts, 0);
    EXPECT_EQ(t.inline_digests("/index.html").size(), 2u) << "the polyfill and the boot-failure guard";
    EXPECT_TRUE(t.inline_digests("/customer-display.html").empty());
}

// Each listed path must be an exact key of the table. Window serving answers an unknown path with
// the main page, so a wrong entry would bring back HTML instead of a visible error.
TEST(EmbeddedTable, DisplayListNamesOnlyFilesOfTheTable) {
    const auto& t = embedded_assets();
    auto list = t.lookup("/display-assets.json");
    ASSERT_TRUE(list);
    auto paths = caisse::Json::parse(*list);
    ASSERT_TRUE(paths.is_array());
    auto keys = t.keys();
    bool has_page = false;
    for (const auto& p : paths) {
        const auto path = p.get<std::string>();
        EXPECT_TRUE(std::find(keys.begin(), keys.end(), path) != keys.end()) << path;
        // The list may contain neither itself nor the main page, but the customer display page has
        // to be in it.
        EXPECT_NE(path, "/display-assets.json");
        EXPECT_NE(path, "/index.html");
        has_page = has_page || path == "/customer-display.html";
    }
    EXPECT_TRUE(has_page);
}
