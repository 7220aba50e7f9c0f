#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/json.hpp"
#include "framework/runtime.hpp"
#include "release_host.hpp"
#include "support.hpp"
#include "updater/force_update.hpp"
#include "updater/install.hpp"

namespace caisse::updater::testing {

// Runtime::block_on for results that are not default-constructible.
template <class T>
boost::asio::awaitable<std::optional<T>> as_optional(boost::asio::awaitable<T> a) {
    co_return std::optional<T>(co_await std::move(a));
}
template <class T>
T block_on(framework::Runtime& runtime, boost::asio::awaitable<T> a) {
    // as_optional only ever returns a filled optional, so it is dereferenced without a check.
    return *runtime.block_on(as_optional(std::move(a)));
}

// A release host, a signing key and a copy of "the application" in a
// temporary folder, wired to a forced update.
class UpdateFlow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        key = std::make_unique<MinisignKey>();
        // Plays the foreign signer: settings() only ever hands out the public half of `key`.
        other_key = std::make_unique<MinisignKey>();
    }
    static void TearDownTestSuite() {
        key.reset();
        other_key.reset();
    }
    static inline std::unique_ptr<MinisignKey> key;
    static inline std::unique_ptr<MinisignKey> other_key;

    static constexpr const char* old_program = "the installed application";
    static constexpr const char* manifest_path = "/caisse/latest.json";
    // The signature is bound to this file name, version included, so renaming the package or
    // announcing another version makes it invalid.
    static constexpr const char* package_file = "caisse-pelzo-1.115.0";
    static constexpr const char* package_path = "/caisse/packages/caisse-pelzo-1.115.0";

    void SetUp() override {
        // Mode 0751 is an unusual one, so a test can tell whether an update carried the old file's
        // permissions over or fell back to a default.
        write_file(exe, old_program);
        ::chmod(exe.c_str(), 0751);
        ASSERT_FALSE(UPDATE_RUNNING.load());
    }
    void TearDown() override { EXPECT_FALSE(UPDATE_RUNNING.load()) << "the run kept the update flag"; }

    UpdaterSettings settings() const {
        UpdaterSettings s;
        s.endpoints = {host.url(manifest_path)};
        s.pubkey = key->public_key_base64();
        s.current_version = "1.114.0";
        s.target = "linux";
        s.arch = "x86_64";
        return s;
    }

    static Json manifest(const std::string& version, Json platforms) {
        return {{"version", version},
                {"notes", "Faster receipts"},
                {"pub_date", "2025-03-01T10:00:00Z"},
                {"platforms", std::move(platforms)}};
    }

    // Publishes `version` with `package` signed by `signer`, and serves it.
    void publish(const std::string& version, const std::string& package, const MinisignKey* signer = nullptr,
                 bool send_length = true) {
        // The signed name is package_file whatever `version` says. A release that should install
        // must therefore be 1.115.0; other versions serve only for checks that stop before the
        // package.
        Json entry = {{"url", host.url(package_path)},
                      {"signature", (signer ? signer : key.get())->sign_file_base64(package, package_file)}};
        // Both platforms share one entry, so only the key tells them apart.
        serve_manifest(manifest(version, {{"linux-x86_64", entry}, {"windows-x86_64", entry}}));
        host.serve(package_path, {200, "OK", package, send_length});
    }
    void serve_manifest(const Json& m) { host.serve(manifest_path, {200, "OK", m.dump(), true}); }

    // Reads `deps` at the time of the call, so a test can change deps.settings beforehand.
    Result<bool> force() { return block_on(runtime, force_update(deps)); }

    // Listing the folder catches more than a changed program: a temporary file left behind by a
    // failed install also fails here.
    void expect_untouched() {
        EXPECT_EQ(read_file(exe), old_program);
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"caisse-pelzo"});
        EXPECT_TRUE(restarts().empty());
    }

    std::vector<fs::path> restarts() {
        std::lock_guard lock(mutex);
        return restarted;
    }

    ReleaseHost host;
    TempDir dir;
    fs::path exe = dir / "caisse-pelzo";
    LinuxInstallerLauncher launcher;
    std::mutex mutex;
    std::vector<fs::path> restarted;
    // After the host: stopped first, so no task outlives what it talks to.
    framework::Runtime runtime{2, 2};
    // The restart is only recorded. The lock is there because the callback may run on a runtime
    // thread.
    ForceUpdateDeps deps{runtime, settings(), launcher,
                         [this](const fs::path& p) {
                             std::lock_guard lock(mutex);
                             restarted.push_back(p);
                         },
                         exe};
};

}  // namespace caisse::updater::testing
