/*
 * Exercises the file bridge against a real temporary directory, checking both its answers and what
 * is left on disk. Requests go through fs_call with a scope that covers only the Downloads folder,
 * while some tests call the bridge directly to change the scope or the window. Handles live in a
 * ResourceTable that the fixture shares with the bridge, so a test can close or forget them from
 * outside.
 */
#include "bridges/fs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "bridges/resources.hpp"
#include "bridges/support.hpp"
#include "support.hpp"

namespace caisse::bridges::testing {
namespace {

// Encodes by length, so NUL bytes inside the string survive.
std::string b64(const std::string& s) {
    return base64_encode(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Downloads is named but not created, so each test decides whether the folder exists. Member order
// matters: the bridge is declared after the runtime and table it is built from, and so is
// destroyed before them, with the temporary directory going last.
class Fs : public ::testing::Test {
protected:
    Answer fs_call(const std::string& op, Json args) { return call(bridge, op, std::move(args), scopes); }

    TempDir root;
    fs::path downloads = root.path() / "Downloads";
    framework::Runtime runtime{1, 2};
    std::shared_ptr<ResourceTable> table = std::make_shared<ResourceTable>();
    FsBridge bridge{runtime, [this] { return PathVars{downloads}; }, table};
    // The folder itself and its contents are separate patterns; the first one lets `exists` be
    // asked about Downloads.
    std::vector<framework::Scope> scopes{{{Json{{"path", "$DOWNLOAD"}}, Json{{"path", "$DOWNLOAD/**"}}}, {}}};
};

TEST_F(Fs, WritesAFileInDownloadsAndSeesIt) {
    fs::create_directories(downloads);
    const std::string file = (downloads / "ticket 1.pdf").string();
    EXPECT_EQ(fs_call("exists", {{"path", file}}).value, false);
    // The explicit length of 11 (nine text bytes, a NUL and 0xFF) is needed, as the string would
    // otherwise end at the NUL. These bytes show that data is written unchanged.
    const std::string pdf("%PDF-1.7\n\x00\xff", 11);
    auto w = fs_call("write_file", {{"path", file}, {"data", b64(pdf)}});
    ASSERT_TRUE(w.ok) << w.value;
    EXPECT_EQ(read_file(file), pdf);
    EXPECT_EQ(fs_call("exists", {{"path", file}}).value, true);
    EXPECT_EQ(fs_call("exists", {{"path", downloads.string()}}).value, true);
}

// Only the Downloads folder is made on demand. The deeper write must fail without leaving even its
// first folder, `x`, behind.
TEST_F(Fs, CreatesTheMissingDownloadsFolderButNoOther) {
    ASSERT_FALSE(fs::exists(downloads));
    auto w = fs_call("write_file", {{"path", (downloads / "a.txt").string()}, {"data", b64("a")}});
    ASSERT_TRUE(w.ok) << w.value;
    EXPECT_EQ(read_file(downloads / "a.txt"), "a");
    auto deeper = fs_call("write_file", {{"path", (downloads / "x/y/b.txt").string()}, {"data", b64("b")}});
    EXPECT_FALSE(deeper.ok);
    EXPECT_FALSE(fs::exists(downloads / "x"));
}

TEST_F(Fs, CreateNewRefusesAnExistingFileAndLeavesIt) {
    fs::create_directories(downloads);
    std::ofstream(downloads / "a.pdf") << "first";
    auto w = fs_call(
        "write_file",
        {{"path", (downloads / "a.pdf").string()}, {"data", b64("second")}, {"options", {{"createNew", true}}}});
    ASSERT_FALSE(w.ok);
    // The answer names the full path, and the check after it shows that the old content was not
    // truncated before the refusal.
    EXPECT_EQ(w.value, "file already exists: " + (downloads / "a.pdf").string());
    EXPECT_EQ(read_file(downloads / "a.pdf"), "first");
}

TEST_F(Fs, NeverWritesThroughASymbolicLink) {
    // A link that does not resolve passes the path check (nothing exists to
    // resolve); the open refuses to follow it.
    fs::create_directories(downloads);
    // The target's parent folder exists, so an open that followed the link would really create
    // `planted` and be noticed.
    fs::create_directories(root.path() / "outside");
    fs::create_symlink(root.path() / "outside/planted", downloads / "late.pdf");
    auto w = fs_call("write_file", {{"path", (downloads / "late.pdf").string()}, {"data", b64("x")}});
    EXPECT_FALSE(w.ok);
    EXPECT_FALSE(fs::exists(root.path() / "outside/planted"));

    // A link to a folder outside is refused by the check itself.
    fs::create_directory_symlink(root.path() / "outside", downloads / "out");
    auto through = fs_call("write_file", {{"path", (downloads / "out/x").string()}, {"data", b64("x")}});
    EXPECT_EQ(through.value, "forbidden path: " + (downloads / "out/x").string());
    EXPECT_FALSE(fs::exists(root.path() / "outside/x"));
}

// Covers links to present and missing files outside, a missing file inside, a loop, and a path
// that runs through a dangling folder link. All must give the same forbidden answer, and the
// attempted writes must create nothing at the targets.
TEST_F(Fs, JudgesALinkByWhereItPointsDanglingOnesIncluded) {
    fs::create_directories(downloads);
    fs::create_directories(root.path() / "outside");
    std::ofstream(root.path() / "outside/present.txt") << "x";
    std::ofstream(downloads / "mine.pdf") << "x";
    fs::create_symlink(root.path() / "outside/present.txt", downloads / "to-present");
    fs::create_symlink(root.path() / "outside/missing.txt", downloads / "to-missing");
    // Its target lies within the scope but does not exist; it is refused all the same.
    fs::create_symlink(downloads / "gone.pdf", downloads / "to-gone-inside");
    fs::create_symlink(downloads / "loop-b", downloads / "loop-a");
    fs::create_symlink(downloads / "loop-a", downloads / "loop-b");
    fs::create_directory_symlink(root.path() / "no-such-folder", downloads / "to-no-folder");
    fs::create_symlink(downloads / "mine.pdf", downloads / "to-mine");

    // Whether the target outside exists must not show in the answer.
    for (const char* name : {"to-present", "to-missing", "to-gone-inside", "loop-a", "to-no-folder/x.pdf"}) {
        const std::string path = (downloads / name).string();
        EXPECT_EQ(fs_call("exists", {{"path", path}}).value, "forbidden path: " + path) << name;
        EXPECT_FALSE(fs_call("write_file", {{"path", path}, {"data", b64("y")}}).ok) << name;
    }
    EXPECT_FALSE(fs::exists(root.path() / "outside/missing.txt"));
    EXPECT_FALSE(fs::exists(root.path() / "no-such-folder"));
    // The counterpart: a link whose target exists inside Downloads is accepted, so links are not
    // refused wholesale.
    EXPECT_EQ(fs_call("exists", {{"path", (downloads / "to-mine").string()}}).value, true);
}

TEST_F(Fs, RefusesPathsOutsideTheScopeBeforeTouchingThem) {
    fs::create_directories(downloads);
    const std::string outside = (root.path() / "elsewhere.txt").string();
    auto w = fs_call("write_file", {{"path", outside}, {"data", b64("x")}});
    EXPECT_EQ(w.value, "forbidden path: " + outside);
    EXPECT_FALSE(fs::exists(outside));
    // With no scopes at all, even a path in Downloads is forbidden; nothing is allowed by default.
    EXPECT_EQ(call(bridge, "exists", {{"path", (downloads / "a").string()}}, {}).value,
              "forbidden path: " + (downloads / "a").string());
}

// Follows a handle through its life: open, two writes, a refused use by another window, close, and
// a refused use afterwards.
TEST_F(Fs, OpenWriteAndCloseThroughAHandle) {
    fs::create_directories(downloads);
    const std::string file = (downloads / "log.txt").string();
    auto rid = fs_call("open", {{"path", file}, {"options", {{"write", true}, {"create", true}}}});
    ASSERT_TRUE(rid.ok) << rid.value;
    // The answer is the number of decoded bytes, 4 for "one " with its space, not the length of
    // the base64 text.
    EXPECT_EQ(fs_call("write", {{"rid", rid.value}, {"data", b64("one ")}}).value, 4);
    EXPECT_EQ(fs_call("write", {{"rid", rid.value}, {"data", b64("two")}}).value, 3);
    // Handles belong to the window that opened them.
    EXPECT_FALSE(call(bridge, "write", {{"rid", rid.value}, {"data", b64("x")}}, scopes, "customer-display").ok);
    // Closing needs the owner's label too; requests made by fs_call belong to "main".
    EXPECT_TRUE(table->close(rid.value.get<std::int64_t>(), "main"));
    EXPECT_FALSE(fs_call("write", {{"rid", rid.value}, {"data", b64("x")}}).ok);
    // The second write continued where the first one stopped, and neither refused write left an
    // "x".
    EXPECT_EQ(read_file(file), "one two");

    // The path is in scope, so this refusal is about the read mode alone.
    EXPECT_EQ(fs_call("open", {{"path", file}, {"options", {{"read", true}}}}).value, "reading files is not allowed");
    EXPECT_FALSE(fs_call("write_file", {{"path", file}, {"data", "not base64!"}}).ok);
}

TEST_F(Fs, AReplacedPageLosesItsHandlesAndOnlyItsOwn) {
    fs::create_directories(downloads);
    auto mine =
        fs_call("open", {{"path", (downloads / "a.txt").string()}, {"options", {{"write", true}, {"create", true}}}});
    ASSERT_TRUE(mine.ok) << mine.value;
    // Any shared object can be an entry; an int is enough to see whether another window's entry
    // survives.
    auto other = table->add("customer-display", std::make_shared<int>(1));
    // Drops every entry of "main" at once, without the test naming the handle.
    table->forget("main");
    EXPECT_FALSE(fs_call("write", {{"rid", mine.value}, {"data", b64("x")}}).ok);
    EXPECT_TRUE(table->get<int>(other, "customer-display"));
}

}  // namespace
}  // namespace caisse::bridges::testing
