/*
 * Runs check_package_binding over a table of trusted comments, package URLs and manifest versions.
 * Accepted rows must return success, and refused rows must give an error that contains the
 * expected words.
 */
#include "updater/binding.hpp"

#include <gtest/gtest.h>

namespace caisse::updater {
namespace {

TEST(PackageBinding, TrustedCommentMustNameTheManifestsFileAndVersion) {
    const std::string base = "https://releases.example/caisse/packages/";
    // The rows fix how the names are compared. The query and fragment of a URL do not count, so
    // the slash in "?token=a/b#x" does not start a new file name; "%20" matches a space;
    // "v1.115.0" equals 1.115.0. A file name without a version, such as "caisse pelzo.bin", is
    // accepted for 99.0.0, but a version field in the comment must agree.
    struct Case {
        const char* comment;
        std::string url;
        const char* version;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        // minisign's default comment, prehashed and legacy.
        {"timestamp:1766750000\tfile:caisse-pelzo-1.115.0\thashed", base + "caisse-pelzo-1.115.0", "1.115.0", nullptr},
        {"timestamp:1766750000\tfile:caisse-pelzo-1.115.0", base + "caisse-pelzo-1.115.0?token=a/b#x", "1.115.0",
         nullptr},
        {"timestamp:1\tfile:caisse pelzo.bin\thashed", base + "caisse%20pelzo.bin", "99.0.0", nullptr},
        {"timestamp:1\tfile:caisse-pelzo-1.115.0.msi\thashed", base + "caisse-pelzo-1.115.0.msi", "v1.115.0", nullptr},
        {"timestamp:1\tfile:pkg\tversion:1.115.0", base + "pkg", "1.115.0", nullptr},
        // An older release announced as a newer one, under its own name or a new one.
        {"timestamp:1\tfile:caisse-pelzo-1.115.0\thashed", base + "caisse-pelzo-1.115.0", "99.0.0",
         "is for version 1.115.0, not 99.0.0"},
        {"timestamp:1\tfile:caisse-pelzo-1.115.0\thashed", base + "caisse-pelzo-99.0.0", "99.0.0",
         "is for the file \"caisse-pelzo-1.115.0\", not \"caisse-pelzo-99.0.0\""},
        {"timestamp:1\tfile:pkg\tversion:1.115.0", base + "pkg", "99.0.0", "is for version 1.115.0, not 99.0.0"},
        {"release 1.115.0", base + "caisse-pelzo-1.115.0", "1.115.0", "does not name its file"},
        {"timestamp:1\tprofile:caisse-pelzo-1.115.0", base + "caisse-pelzo-1.115.0", "1.115.0",
         "does not name its file"},
    };
    for (const auto& c : cases) {
        auto r = check_package_binding(c.comment, c.url, c.version);
        if (!c.refusal) {
            EXPECT_TRUE(r) << c.comment << ": " << r.error();
        } else {
            ASSERT_FALSE(r) << c.comment << " for " << c.url;
            // A substring match, so the wording around the reason may change without breaking the
            // table.
            EXPECT_NE(r.error().find(c.refusal), std::string::npos) << r.error();
        }
    }
}

}  // namespace
}  // namespace caisse::updater
