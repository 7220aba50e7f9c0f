#include "bridges/opener.hpp"

#include <gtest/gtest.h>

#include "bridges/shell.hpp"
#include "support.hpp"

namespace caisse::bridges::testing {
namespace {

// Records what would have been handed to the desktop.
class RecordingLauncher final : public Launcher {
public:
    void open_uri(const std::string& uri, framework::Responder respond) override {
        opened.push_back(uri);
        respond.resolve(nullptr);
    }
    void show_item(const fs::path& item, framework::Responder respond) override {
        shown.push_back(item);
        respond.resolve(nullptr);
    }
    std::vector<std::string> opened;
    std::vector<fs::path> shown;
};

class Opener : public ::testing::Test {
protected:
    TempDir root;
    fs::path downloads = root.path() / "Downloads";
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    OpenerBridge opener{launcher, [this] { return PathVars{downloads}; }};
    ShellBridge shell{launcher};
    // As the permission table hands them to open_path.
    std::vector<framework::Scope> scopes{
        {{Json{{"path", "$DOWNLOAD"}}, Json{{"path", "$DOWNLOAD/**"}}}, {}},
        {{Json{{"url", "mailto:*"}}, Json{{"url", "tel:*"}}, Json{{"url", "http://*"}}, Json{{"url", "https://*"}}},
         {}}};
};

TEST_F(Opener, OpensFilesOfTheDownloadsFolderByTheirUri) {
    fs::create_directories(downloads);
    auto r = call(opener, "open_path", {{"path", (downloads / "Facture n°1 #2.pdf").string()}}, scopes);
    ASSERT_TRUE(r.ok) << r.value;
    ASSERT_EQ(launcher->opened.size(), 1u);
    EXPECT_EQ(launcher->opened[0], "file://" + downloads.string() + "/Facture%20n%C2%B01%20%232.pdf");

    EXPECT_TRUE(call(opener, "reveal_item_in_dir", {{"path", (downloads / "a.pdf").string()}}, scopes).ok);
    EXPECT_EQ(launcher->shown, std::vector<fs::path>{downloads / "a.pdf"});

    EXPECT_FALSE(call(opener, "open_path", {{"path", "/etc/passwd"}}, scopes).ok);
    EXPECT_FALSE(call(opener, "open_path", {{"path", (downloads / "a.pdf").string()}, {"with", "/bin/sh"}}, scopes).ok);
    EXPECT_FALSE(call(opener, "reveal_item_in_dir", {{"path", (downloads / "a.pdf").string()}}, {}).ok);
    EXPECT_EQ(launcher->opened.size(), 1u);
}

TEST_F(Opener, NeverHandsOnALinkThatLeadsNowhere) {
    fs::create_directories(downloads);
    fs::create_symlink(root.path() / "outside/tool.desktop", downloads / "invoice.pdf");
    const std::string link = (downloads / "invoice.pdf").string();
    auto r = call(opener, "open_path", {{"path", link}}, scopes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, "forbidden path: " + link);
    EXPECT_TRUE(launcher->opened.empty());
}

TEST_F(Opener, HandsOnlyTheFourSchemesToTheDesktop) {
    struct Row {
        const char* url;
        bool opened;
    };
    for (const Row& row : {Row{"mailto:shop@example.com?subject=Ticket", true}, Row{"tel:+33123456789", true},
                           Row{"https://example.com/a?b#c", true}, Row{"http://example.com", true},
                           Row{"file:///etc/passwd", false}, Row{"javascript:alert(1)", false},
                           Row{"ssh://host", false}, Row{"mailto:a@b.c\nX", false}, Row{"http:relative", false}}) {
        for (framework::Bridge* bridge :
             {static_cast<framework::Bridge*>(&opener), static_cast<framework::Bridge*>(&shell)}) {
            const bool is_opener = bridge == &opener;
            launcher->opened.clear();
            auto r = call(*bridge, is_opener ? "open_url" : "open", {{"url", row.url}},
                          is_opener ? scopes : std::vector<framework::Scope>{});
            EXPECT_EQ(r.ok, row.opened) << bridge->name() << " " << row.url << " " << r.value;
            EXPECT_EQ(launcher->opened.size(), row.opened ? 1u : 0u) << row.url;
            if (!row.opened) {
                EXPECT_EQ(r.value, std::string("forbidden url: ") + row.url);
            }
        }
    }
    // The fragment stays with the page; the rest goes as written.
    call(shell, "open", {{"url", "https://example.com/a?b#c"}});
    EXPECT_EQ(launcher->opened.back(), "https://example.com/a?b");
}

}  // namespace
}  // namespace caisse::bridges::testing
