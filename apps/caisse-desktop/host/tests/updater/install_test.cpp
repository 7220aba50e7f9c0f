/*
 * Checks replace_executable on a real temporary directory, both when it succeeds and when it must
 * fail, and running_executable on the test binary itself. Listing the directory afterwards shows
 * whether a helper file was left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support.hpp"
#include "updater/install.hpp"

namespace caisse::updater::testing {
namespace {

TEST(ReplaceExecutable, SwapsContentAndKeepsTheMode) {
    TempDir dir;
    auto exe = dir / "caisse-pelzo";
    write_file(exe, "old");
    ::chmod(exe.c_str(), 0750);
    const std::string next = elf_program(10000);
    auto r = replace_executable(exe, bytes_of(next));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read_file(exe), next);
    // The mask covers all mode bits, so a stray set-id or sticky bit would fail here too.
    EXPECT_EQ(fs::status(exe).permissions() & fs::perms::mask, static_cast<fs::perms>(0750));
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"caisse-pelzo"});
}

TEST(ReplaceExecutable, FailureLeavesNoTrace) {
    TempDir dir;
    auto r = replace_executable(dir / "missing", bytes_of("x"));
    ASSERT_FALSE(r);
    // rfind with position 0 is a prefix test; the rest of the message may vary.
    EXPECT_EQ(r.error().rfind("the update could not be installed", 0), 0u) << r.error();
    EXPECT_TRUE(files_in(dir.path()).empty());

    // A directory as target must also be refused and must survive.
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(replace_executable(dir / "folder", bytes_of("x")));
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"folder"});
}

TEST(RunningExecutable, IsThisTestProgram) {
    auto p = running_executable();
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(fs::is_regular_file(p));
    EXPECT_NE(p.filename().string().find("updater_"), std::string::npos) << p;
}

}  // namespace
}  // namespace caisse::updater::testing
