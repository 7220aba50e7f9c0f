/*
 * Exercises the path from a requested URL to an embedded interface file. A small table of Brotli
 * streams is built in memory, then queried directly by key and through the window serving rules.
 * Lookup is strict and returns nothing for an unknown key or a damaged stream. Serving is lenient:
 * it tries related keys and ends at the main page.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>

#include "framework/assets.hpp"
#include "framework/serving.hpp"

using namespace caisse::framework;

namespace {

std::vector<std::uint8_t> brotli(const std::string& s) {
    // The size goes in as the room available and comes back as the compressed length. The buffer
    // is then cut to that length, because the decoder refuses a stream with bytes left after its
    // end.
    size_t size = BrotliEncoderMaxCompressedSize(s.size()) + 16;
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, s.size(),
                                      reinterpret_cast<const uint8_t*>(s.data()), &size, out.data()));
    out.resize(size);
    return out;
}

// A small table: the two pages, a script, and one damaged entry.
struct Fixture {
    std::map<std::string, std::vector<std::uint8_t>> blobs;
    std::vector<CompressedAsset> files;
    std::unique_ptr<EmbeddedAssetTable> table;

    Fixture() {
        blobs["/index.html"] = brotli("<html>main</html>");
        blobs["/customer-display.html"] = brotli("<html>display</html>");
        blobs["/assets/main-1.js"] = brotli("console.log(1)");
        blobs["/flags/FR.svg"] = brotli("<svg/>");
        auto damaged = brotli("this stream is cut short and cannot decode to the end");
        // Half of the stream is dropped, so decoding starts but runs out of input before the end
        // marker.
        damaged.resize(damaged.size() / 2);
        blobs["/broken.js"] = damaged;
        for (auto& [k, v] : blobs) files.push_back({k, v});
        // The two empty lists are the script digests and the per-page inline digests, which lookup
        // and serving do not need here.
        table = std::make_unique<EmbeddedAssetTable>(files, std::span<const std::string_view>{},
                                                     std::span<const PageInlineDigests>{});
    }
};

}  // namespace

TEST(EmbeddedAssets, LookupIsExactAndDecompresses) {
    Fixture f;
    EXPECT_EQ(f.table->lookup("/index.html"), "<html>main</html>");
    EXPECT_EQ(f.table->lookup("/Index.html"), std::nullopt);
    EXPECT_EQ(f.table->lookup("index.html"), std::nullopt);
    EXPECT_EQ(f.table->lookup("/assets"), std::nullopt);
    EXPECT_EQ(f.table->lookup("/broken.js"), std::nullopt) << "a damaged stream counts as missing";
    // The damaged file is still listed among the five keys even though looking it up fails, so a
    // listed key does not promise readable content.
    EXPECT_EQ(f.table->keys().size(), 5u);
}

TEST(EmbeddedAssets, DecoderRejectsTrailingBytesAndGarbage) {
    auto good = brotli("abc");
    auto trailing = good;
    // Even a single zero byte after a complete stream makes the whole input invalid.
    trailing.push_back(0);
    EXPECT_EQ(brotli_decompress(good), "abc");
    EXPECT_EQ(brotli_decompress(trailing), std::nullopt);
    std::vector<std::uint8_t> garbage{0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(brotli_decompress(garbage), std::nullopt);
}

TEST(WindowServing, FallsThroughToTheMainPage) {
    Fixture f;
    struct Case {
        std::string path, key, type;
    };
    // An extensionless path finds its page, with or without a trailing slash, and %2D is decoded
    // to a hyphen before the lookup. A missing image and the damaged script both end at the main
    // page.
    const Case cases[] = {
        {"", "/index.html", "text/html"},
        {"/", "/index.html", "text/html"},
        {"/index.html", "/index.html", "text/html"},
        {"/customer-display", "/customer-display.html", "text/html"},
        {"/customer-display/", "/customer-display.html", "text/html"},
        {"/assets/main-1.js", "/assets/main-1.js", "text/javascript"},
        {"/assets/main%2D1.js", "/assets/main-1.js", "text/javascript"},
        {"/flags/FR.svg", "/flags/FR.svg", "image/svg+xml"},
        {"/carriers/ups.png", "/index.html", "text/html"},
        {"/broken.js", "/index.html", "text/html"},
    };
    for (const auto& c : cases) {
        auto served = serve_window_request(*f.table, c.path);
        ASSERT_TRUE(served) << c.path;
        EXPECT_EQ(served->key, c.key) << c.path;
        // The type follows the file actually served: /carriers/ups.png falls back to the main page
        // and is therefore text/html, not an image type.
        EXPECT_EQ(served->content_type, c.type) << c.path;
    }
}

TEST(WindowServing, ContentTypes) {
    EXPECT_EQ(content_type_for("/a.mjs"), "text/javascript");
    EXPECT_EQ(content_type_for("/a.css"), "text/css");
    EXPECT_EQ(content_type_for("/display-assets.json"), "application/json");
    EXPECT_EQ(content_type_for("/x.woff2"), "font/woff2");
}
