#include "bridges/paths.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace caisse::bridges::testing {
namespace {

TEST(Paths, NormalizeFoldsDotsAndSlashes) {
    struct Row {
        const char* in;
        const char* out;
    };
    for (const Row& r : {Row{"/a//b/./c/", "/a/b/c"}, Row{"/a/b/../../..", "/"}, Row{"a/../../b", "../b"}, Row{"", "."},
                         Row{"./", "."}, Row{"/", "/"}}) {
        EXPECT_EQ(normalize_path(r.in), r.out) << r.in;
    }
}

TEST(Paths, AnswersTheInterfacesQuestions) {
    TempDir root;
    ScopedEnv home("HOME", root.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", (root.path() / "cfg").string());
    ScopedEnv data("XDG_DATA_HOME", (root.path() / "data").string());
    PathBridge bridge([] { return std::string("com.pelzo.caisse"); });
    const auto ask = [&](const std::string& op, Json args) { return call(bridge, op, std::move(args)).value; };
    EXPECT_EQ(ask("resolve_directory", {{"directory", "Download"}}), (root.path() / "Downloads").string());
    EXPECT_EQ(ask("resolve_directory", {{"directory", "AppData"}}), (root.path() / "data/com.pelzo.caisse").string());
    EXPECT_EQ(ask("join", {{"paths", {"/home/x/Downloads", "ticket.pdf"}}}), "/home/x/Downloads/ticket.pdf");
    EXPECT_EQ(ask("resolve", {{"paths", {"/a", "b", "/c", "d/../e"}}}), "/c/e");
    EXPECT_EQ(ask("basename", {{"path", "/x/ticket.pdf/"}}), "ticket.pdf");
    EXPECT_EQ(ask("basename", {{"path", "/x/ticket.pdf"}, {"ext", ".pdf"}}), "ticket");
    EXPECT_EQ(ask("dirname", {{"path", "/x/ticket.pdf"}}), "/x");
    EXPECT_EQ(ask("extname", {{"path", "/x/archive.tar.gz"}}), "gz");
    EXPECT_EQ(ask("extname", {{"path", "/x/.profile"}}), "");
    EXPECT_EQ(ask("is_absolute", {{"path", "x/y"}}), false);
}

}  // namespace
}  // namespace caisse::bridges::testing
