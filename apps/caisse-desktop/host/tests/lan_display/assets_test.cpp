// The display's file route and the reading of its allow-list.

#include <gtest/gtest.h>

#include "lan_display/assets.hpp"
#include "support.hpp"

namespace ld = caisse::lan_display;
using lan_test::display_files;
using lan_test::FakeAssets;

namespace {

// What one load produced: the assets to pass to serve_display_asset, and the text written to
// stderr meanwhile.
struct Loaded {
    std::unique_ptr<ld::DisplayAssets> assets;
    std::string log;
};

// The capture has to start before the list is read. GoogleTest allows one stderr capture at a
// time, so each call also ends its own, after the assets are built.
Loaded load(const FakeAssets& files) {
    testing::internal::CaptureStderr();
    auto assets = std::make_unique<ld::DisplayAssets>(ld::load_display_assets(files, lan_test::fake_policy));
    return {std::move(assets), testing::internal::GetCapturedStderr()};
}

// Logs are compared whole, newline included, so an extra message fails a test as surely as a
// missing one.
const char* const unreadable = "lan_display: display-assets.json missing or unreadable; no asset is served\n";

}  // namespace

TEST(DisplayAssets, ServesListedFilesWithTheirHeaders) {
    auto files = display_files();
    auto [assets, log] = load(files);
    EXPECT_EQ(log, "lan_display: 1 display-assets.json entries refused\n");  // the .map entry

    auto page = ld::serve_display_asset("/customer-display.html", std::nullopt, *assets);
    EXPECT_EQ(page.result_int(), 200);
    EXPECT_EQ(page[boost::beast::http::field::content_type], "text/html; charset=utf-8");
    EXPECT_EQ(page[boost::beast::http::field::cache_control], "no-store");
    // The nonce here must equal the one in the body checked next, because a browser applies the
    // inline style only when the two agree.
    EXPECT_EQ(page["content-security-policy"], "default-src 'self'; style-src 'nonce-n0nce'");
    EXPECT_EQ(page.body(), "<html><style nonce=\"n0nce\"></style>display</html>");

    auto js = ld::serve_display_asset("/assets/display-BASVPsXo.js", std::nullopt, *assets);
    EXPECT_EQ(js.result_int(), 200);
    // 31536000 seconds is 365 days; the page itself, by contrast, must not be stored at all.
    EXPECT_EQ(js[boost::beast::http::field::cache_control], "public, max-age=31536000, immutable");
    // Beast gives an empty string for a field that is not set, so this holds when the script has
    // no such header.
    EXPECT_EQ(js["content-security-policy"], "");

    // The query is passed apart from the path and does not stop the file from being found.
    auto flag = ld::serve_display_asset("/flags/FR.svg", std::string_view("x=1"), *assets);
    EXPECT_EQ(flag.result_int(), 200);
    EXPECT_EQ(flag[boost::beast::http::field::cache_control], "no-cache");
    EXPECT_EQ(flag.body(), "<svg/>");
}

TEST(DisplayAssets, NeverServesTheTillsFilesOrUnlistedOnes) {
    auto files = display_files();
    // Four entries name three distinct paths, which is where the 1 in the log comes from.
    files.files["/display-assets.json"] =
        R"(["/customer-display.html","/flags/DE.svg","/flags/FR.svg","/flags/FR.svg"])";
    auto [assets, log] = load(files);
    // Entries minus distinct kept paths: the duplicate counts; the listed but
    // missing DE flag is dropped silently.
    EXPECT_EQ(log, "lan_display: 1 display-assets.json entries refused\n");
    // The display script was served in the test above; here it gets 404 because the replaced list
    // no longer names it. Being present among the files is not enough.
    for (const char* path :
         {"/index.html", "/display-assets.json", "/assets/main-DEAy--HD.js", "/assets/display-BASVPsXo.js",
          "/assets/display-BASVPsXo.js.map", "/flags/DE.svg", "/", "/a//b"}) {
        EXPECT_EQ(ld::serve_display_asset(path, std::nullopt, *assets).result_int(), 404) << path;
    }
    // Listing a path twice costs a line in the log but the file is still served.
    EXPECT_EQ(ld::serve_display_asset("/flags/FR.svg", std::nullopt, *assets).result_int(), 200);
}

TEST(DisplayAssets, AnUnreadableListServesNothing) {
    // Each case pairs the list's text with the expected log. No text means that the list file is
    // absent, and an empty log means that the list is accepted. One bad element, such as the 3,
    // voids the whole list rather than just itself.
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::nullopt, unreadable},
        {"{}", unreadable},
        {R"(["/flags/FR.svg", 3])", unreadable},
        {R"(["/flags/FR.svg"] x)", unreadable},
        {"not json", unreadable},
        {"[\"/flags/FR.svg\"]\n  \t", ""},  // trailing white space is fine
    };
    for (const auto& [list, message] : cases) {
        auto files = display_files();
        if (list)
            files.files["/display-assets.json"] = *list;
        else
            files.files.erase("/display-assets.json");
        auto [assets, log] = load(files);
        EXPECT_EQ(log, message) << list.value_or("(missing)");
        // The first character of the message decides: an empty message starts with the terminating
        // zero, so 200 is expected, and anything else gives 503.
        int expected = *message ? 503 : 200;
        EXPECT_EQ(ld::serve_display_asset("/flags/FR.svg", std::nullopt, *assets).result_int(), expected);
        // With no usable list even the display's own page is answered with 503, not 404.
        if (*message) {
            EXPECT_EQ(ld::serve_display_asset("/customer-display.html", std::nullopt, *assets).result_int(), 503);
        }
        // The path rule still comes first.
        EXPECT_EQ(ld::serve_display_asset("/index.html", std::nullopt, *assets).result_int(), 404);
    }
}

TEST(DisplayAssets, FilesGetTheTypesTheTillsOwnPagesGet) {
    // Kinds the display does not load today: a font, a picture or an icon
    // added to its list must not arrive as bytes a browser refuses to use.
    lan_test::FakeAssets files;
    // This replaces the whole file map, so the standard display files play no part here. The .bin
    // entry covers an extension with no type of its own, which falls back to plain bytes.
    files.files = {{"/display-assets.json", R"(["/fonts/a.ttf","/img/logo.jpg","/favicon.ico","/x.bin"])"},
                   {"/fonts/a.ttf", "t"},
                   {"/img/logo.jpg", "j"},
                   {"/favicon.ico", "i"},
                   {"/x.bin", "b"}};
    auto [assets, log] = load(files);
    const std::pair<const char*, const char*> cases[] = {
        {"/fonts/a.ttf", "font/ttf"},
        {"/img/logo.jpg", "image/jpeg"},
        {"/favicon.ico", "image/x-icon"},
        {"/x.bin", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        auto a = ld::serve_display_asset(path, std::nullopt, *assets);
        EXPECT_EQ(a.result_int(), 200) << path;
        EXPECT_EQ(a[boost::beast::http::field::content_type], type) << path;
    }
}
