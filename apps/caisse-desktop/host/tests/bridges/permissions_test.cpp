// The window permission table together with the scopes the bridges apply:
// one row per (window, operation, path or address).
#include "permissions.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "bridges/scope.hpp"
#include "support.hpp"

namespace caisse::bridges::testing {
namespace {

enum class Target { none, path, url };

struct Case {
    const char* label;
    const char* command;
    Target kind;
    const char* target;    // "{D}" is the Downloads folder, "{T}" the test's folder
    const char* expected;  // "" when allowed, else the exact refusal ("{target}" filled in)
};

std::string filled(std::string s, const std::string& key, const std::string& value) {
    for (auto at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
        s.replace(at, key.size(), value);
    return s;
}

std::string acl(const std::string& command) { return "Command " + command + " not allowed by ACL"; }

class Permissions : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        root = std::make_unique<TempDir>();
        const fs::path& t = root->path();
        fs::create_directories(t / "Downloads/sub");
        fs::create_directories(t / "Downloads2");
        fs::create_directories(t / "outside");
        std::ofstream(t / "Downloads/a.pdf") << "%PDF";
        fs::create_directory_symlink(t / "outside", t / "Downloads/escape");
        fs::create_symlink(t / "outside/secret", t / "Downloads/dangling");
    }
    static void TearDownTestSuite() { root.reset(); }
    static std::unique_ptr<TempDir> root;
};
std::unique_ptr<TempDir> Permissions::root;

TEST_P(Permissions, Decides) {
    const Case& c = GetParam();
    const std::string downloads = (root->path() / "Downloads").string();
    const std::string target = filled(filled(c.target, "{D}", downloads), "{T}", root->path().string());
    const std::string expected = filled(filled(c.expected, "{target}", target), "{command}", c.command);
    const PathVars vars{downloads};

    std::string outcome;
    auto scopes = caisse::check_permission(c.command, c.label, true);
    if (!scopes) {
        outcome = scopes.error();
    } else if (c.kind == Target::path) {
        auto r = check_path(*scopes, target, vars);
        if (!r) outcome = r.error();
    } else if (c.kind == Target::url) {
        auto r = check_url(*scopes, target);
        if (!r) outcome = r.error();
    }
    EXPECT_EQ(outcome, expected) << c.label << " " << c.command << " " << target;
}

constexpr const char* kAllowed = "";
constexpr const char* kAcl = "Command {command} not allowed by ACL";
constexpr const char* kPath = "forbidden path: {target}";
constexpr const char* kUrl = "forbidden url: {target}";
constexpr Target P = Target::path, U = Target::url, N = Target::none;

const Case kCases[] = {
    // main writes in the Downloads folder and below it, nowhere else
    {"main", "fs.write_file", P, "{D}/new.pdf", kAllowed},
    {"main", "fs.write_file", P, "{D}", kAllowed},
    {"main", "fs.exists", P, "{D}/a.pdf", kAllowed},
    {"main", "fs.open", P, "{D}/sub/deeper/x.pdf", kAllowed},
    {"main", "fs.write", N, "", kAllowed},
    {"main", "fs.write_file", P, "{D}/./sub//x.pdf", kAllowed},
    {"main", "fs.write_file", P, "{D}/../outside/x", kPath},
    {"main", "fs.write_file", P, "{D}/sub/../../outside/x", kPath},
    {"main", "fs.write_file", P, "{D}/missing/../../outside/x", kPath},
    {"main", "fs.write_file", P, "{D}/escape/x", kPath},
    {"main", "fs.write_file", P, "{D}/escape", kPath},
    {"main", "fs.write_file", P, "{D}2/x", kPath},
    {"main", "fs.write_file", P, "{T}", kPath},
    {"main", "fs.write_file", P, "/etc/passwd", kPath},
    {"main", "fs.write_file", P, "Downloads/x", kPath},
    {"main", "fs.write_file", P, "file://{D}/x", kPath},
    // an encoded ".." is a name like any other: it stays inside
    {"main", "fs.write_file", P, "{D}/%2e%2e/x", kAllowed},
    {"main", "fs.write_file", P, "{D}/..%2f..%2foutside", kAllowed},
    // a link is judged by where it points: one that leads nowhere is refused
    {"main", "fs.write_file", P, "{D}/dangling", kPath},
    // reading, statistics, removing, renaming, folders: nobody
    {"main", "fs.read_file", P, "{D}/a.pdf", kAcl},
    {"main", "fs.read", N, "", kAcl},
    {"main", "fs.stat", N, "", kAcl},
    {"main", "fs.remove", N, "", kAcl},
    {"main", "fs.rename", N, "", kAcl},
    {"main", "fs.mkdir", N, "", kAcl},
    {"main", "fs.truncate", N, "", kAcl},
    {"main", "fs.seek", N, "", kAcl},
    // HTTP: any https address, the one loopback origin, nothing else
    {"main", "http.fetch", U, "https://api.example.com/v1/x?y=1", kAllowed},
    {"main", "http.fetch", U, "HTTPS://Example.COM", kAllowed},
    {"main", "http.fetch", U, "http://localhost:9000", kAllowed},
    {"main", "http.fetch", U, "http://localhost:9000/media/a.png", kAllowed},
    {"main", "http.send", N, "", kAllowed},
    {"main", "http.fetch", U, "http://example.com/", kUrl},
    {"main", "http.fetch", U, "http://localhost:9001/", kUrl},
    {"main", "http.fetch", U, "http://localhost/", kUrl},
    {"main", "http.fetch", U, "http://localhost:9000@evil.example/", kUrl},
    {"main", "http.fetch", U, "http://localhost:9000.evil.example/", kUrl},
    {"main", "http.fetch", U, "http://127.0.0.1:9000/", kUrl},
    {"main", "http.fetch", U, "ftp://example.com/", kUrl},
    {"main", "http.fetch", U, "https://exa mple.com/", kUrl},
    {"main", "http.fetch", U, "https://", kUrl},
    {"main", "http.fetch", U, "http://localhost%3A9000@evil.example/", kUrl},
    {"main", "http.fetch", U, "http://evil.example%2flocalhost:9000/", kUrl},
    {"main", "http.fetch", U, "http://evil.example#@localhost:9000/", kUrl},
    {"main", "http.fetch", U, "http://evil.example\\@localhost:9000/", kUrl},
    // opener: the four schemes; files only from the Downloads folder
    {"main", "opener.open_url", U, "mailto:shop@example.com", kAllowed},
    {"main", "opener.open_url", U, "tel:+33123456789", kAllowed},
    {"main", "opener.open_url", U, "https://example.com", kAllowed},
    {"main", "opener.open_url", U, "http://example.com", kAllowed},
    {"main", "opener.open_url", U, "file:///etc/passwd", kUrl},
    {"main", "opener.open_url", U, "javascript:alert(1)", kUrl},
    {"main", "opener.open_url", U, "smb://server/share", kUrl},
    {"main", "opener.open_path", P, "{D}/a.pdf", kAllowed},
    {"main", "opener.open_path", P, "{D}/escape", kPath},
    {"main", "opener.open_path", P, "/etc/passwd", kPath},
    {"main", "opener.reveal_item_in_dir", P, "{D}/a.pdf", kAllowed},
    {"main", "opener.reveal_item_in_dir", P, "{T}/outside", kPath},
    // the rest of main's grants, and what it is refused
    {"main", "shell.open", N, "", kAllowed},
    {"main", "process.restart", N, "", kAllowed},
    {"main", "process.exit", N, "", kAcl},
    {"main", "event.emit", N, "", kAllowed},
    {"main", "webview.create", N, "", kAllowed},
    {"main", "webview.set_zoom", N, "", kAllowed},
    {"main", "webview.close", N, "", kAcl},
    {"main", "webview.clear_all_browsing_data", N, "", kAcl},
    {"main", "window.set_position", N, "", kAllowed},
    {"main", "window.destroy", N, "", kAllowed},
    {"main", "window.hide", N, "", kAcl},
    {"main", "window.minimize", N, "", kAcl},
    {"main", "window.set_title", N, "", kAcl},
    {"main", "window.set_fullscreen", N, "", kAcl},
    {"main", "window.start_dragging", N, "", kAcl},
    {"main", "os.hostname", N, "", kAcl},
    {"main", "sql.execute", N, "", kAllowed},
    {"main", "updater.download_and_install", N, "", kAllowed},
    {"main", "app.version", N, "", kAllowed},
    {"main", "path.resolve_directory", N, "", kAllowed},
    {"main", "fs", N, "", kAcl},
    // the customer display: events with the till and the facts, nothing else
    {"customer-display", "event.emit_to", N, "", kAllowed},
    {"customer-display", "event.listen", N, "", kAllowed},
    {"customer-display", "event.unlisten", N, "", kAllowed},
    {"customer-display", "os.platform", N, "", kAllowed},
    {"customer-display", "event.emit", N, "", kAcl},
    {"customer-display", "window.set_position", N, "", kAcl},
    {"customer-display", "window.set_size", N, "", kAcl},
    {"customer-display", "window.set_focus", N, "", kAcl},
    {"customer-display", "window.close", N, "", kAcl},
    {"customer-display", "fs.write_file", P, "{D}/x.pdf", kAcl},
    {"customer-display", "fs.exists", P, "{D}/a.pdf", kAcl},
    {"customer-display", "http.fetch", U, "https://example.com", kAcl},
    {"customer-display", "opener.open_url", U, "https://example.com", kAcl},
    {"customer-display", "shell.open", N, "", kAcl},
    {"customer-display", "process.restart", N, "", kAcl},
    {"customer-display", "updater.check", N, "", kAcl},
    {"customer-display", "app.version", N, "", kAcl},
    {"customer-display", "webview.create", N, "", kAcl},
    {"customer-display", "sql.load", N, "", kAcl},
    // any other label, and near misses of the two, can call nothing
    {"identify-1", "event.emit_to", N, "", kAcl},
    {"identify-1", "os.arch", N, "", kAcl},
    {"Main", "fs.exists", P, "{D}/a.pdf", kAcl},
    {"main ", "event.emit", N, "", kAcl},
    {"customer-display ", "event.emit_to", N, "", kAcl},
    {"", "event.emit_to", N, "", kAcl},
};

INSTANTIATE_TEST_SUITE_P(Matrix, Permissions, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name =
                                 std::to_string(info.index) + "_" + info.param.label + "_" + info.param.command;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(PermissionsOrigin, PagesNotServedByTheHostAreRefusedEverything) {
    for (const char* command : {"event.emit_to", "os.arch", "fs.exists", "http.fetch", "process.restart"}) {
        for (const char* label : {"main", "customer-display"}) {
            auto r = caisse::check_permission(command, label, false);
            ASSERT_FALSE(r) << command;
            EXPECT_EQ(r.error(), acl(command));
        }
    }
}

TEST(PermissionsScopes, GrantScopeComesWithTheBridgeGlobalScope) {
    // Opening a path carries its own Downloads scope and the opener's URL scope.
    auto r = caisse::check_permission("opener.open_path", "main", true);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ(r->at(0).allow.at(1), (Json{{"path", "$DOWNLOAD/**"}}));
    EXPECT_EQ(r->at(1).allow.size(), 4u);
    auto unscoped = caisse::check_permission("window.show", "main", true);
    ASSERT_TRUE(unscoped);
    EXPECT_TRUE(unscoped->empty());
}

TEST(PathScopes, ADownloadsFolderThatIsALinkIsMatchedByItsRealPath) {
    TempDir root;
    fs::create_directories(root.path() / "data/Downloads");
    fs::create_directory_symlink(root.path() / "data/Downloads", root.path() / "Downloads");
    const PathVars vars{root.path() / "Downloads"};
    const std::vector<framework::Scope> scopes{{{Json{{"path", "$DOWNLOAD/**"}}}, {}}};
    EXPECT_TRUE(check_path(scopes, (root.path() / "Downloads/x.pdf").string(), vars));
    EXPECT_TRUE(check_path(scopes, (root.path() / "data/Downloads/x.pdf").string(), vars));
    EXPECT_FALSE(check_path(scopes, (root.path() / "data/x.pdf").string(), vars));
}

TEST(PathScopes, DeniedValuesWinAndNoAllowedValueAllowsNothing) {
    TempDir root;
    const PathVars vars{root.path()};
    const std::string file = (root.path() / "private/x").string();
    EXPECT_FALSE(check_path({}, file, vars));
    const std::vector<framework::Scope> scopes{
        {{Json{{"path", "$DOWNLOAD/**"}}}, {Json{{"path", "$DOWNLOAD/private/*"}}}}};
    EXPECT_FALSE(check_path(scopes, file, vars));
    EXPECT_TRUE(check_path(scopes, (root.path() / "public/x").string(), vars));
}

TEST(UserDirs, DownloadsFolderComesFromUserDirsWithAFallback) {
    TempDir root;
    ScopedEnv home("HOME", root.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", (root.path() / "cfg").string());
    EXPECT_EQ(user_download_dir(), root.path() / "Downloads");
    fs::create_directories(root.path() / "cfg");
    std::ofstream(root.path() / "cfg/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
        << "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"\n";
    EXPECT_EQ(user_download_dir(), root.path() / "T\xc3\xa9l\xc3\xa9\x63hargements");
    std::ofstream(root.path() / "cfg/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"/srv/till/downloads\"\n";
    EXPECT_EQ(user_download_dir(), fs::path("/srv/till/downloads"));
    // "$HOME" alone switches the folder off: the fallback applies.
    std::ofstream(root.path() / "cfg/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME\"\n";
    EXPECT_EQ(user_download_dir(), root.path() / "Downloads");
}

}  // namespace
}  // namespace caisse::bridges::testing
