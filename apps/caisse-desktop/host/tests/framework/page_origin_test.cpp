// Which addresses count as the windows' own pages, the ones given the bridge.
#include "framework/page_origin.hpp"

#include <gtest/gtest.h>

#include "framework/page_scheme.hpp"

namespace caisse::framework {
namespace {

constexpr std::string_view kDevServer = "http://localhost:1420";

TEST(PageOrigin, OnlyTheExactOriginMatches) {
    const struct {
        std::string_view origin, uri;
        bool own;
    } cases[] = {
        {kPageOrigin, "caisse://localhost/index.html", true},
        {kPageOrigin, "caisse://localhost", true},
        {kPageOrigin, "caisse://localhost.example/index.html", false},
        {kPageOrigin, "caisse://localhostx/", false},
        {kPageOrigin, "http://localhost:1420/index.html", false},
        {kDevServer, "http://localhost:1420/", true},
        {kDevServer, "http://localhost:1420/customer-display.html?k=1", true},
        {kDevServer, "http://localhost:14200/", false},
        {kDevServer, "http://localhost:1420@example.com/", false},
        {kDevServer, "http://localhost:1420.example.com/", false},
        {kDevServer, "http://127.0.0.1:1420/", false},
        {kDevServer, "https://localhost:1420/", false},
        {kDevServer, "ws://localhost:1420/", false},
        {kDevServer, "caisse://localhost/index.html", false},
        {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(on_origin(c.uri, c.origin), c.own) << c.origin << " vs " << c.uri;
}

// This binary links the origin as the release and test builds do.
TEST(PageOrigin, OrdinaryBuildsServeTheirOwnSchemeOnly) {
    EXPECT_EQ(page_origin(), kPageOrigin);
    EXPECT_TRUE(is_local_page("caisse://localhost/index.html"));
    EXPECT_FALSE(is_local_page("http://localhost:1420/index.html"));
    EXPECT_FALSE(is_local_page(nullptr));
}

}  // namespace
}  // namespace caisse::framework
