/*
 * Drives the updater through its page-facing bridge: a test publishes a release on the local host,
 * sends a named operation with JSON arguments, and reads the reply from a future. A check hands
 * out a `rid` that later download and install calls must pass back, while progress goes to an
 * emitter that stores events under a mutex. Page installs and forced updates compete for one
 * process-wide flag, which a successful page install keeps. A test that installs therefore sets
 * `installed`, so that teardown expects the flag to be taken and clears it.
 */
#include <future>

#include "boot_watchdog.hpp"

#include "flow_fixture.hpp"
#include "support/answer.hpp"
#include "updater/bridge.hpp"

namespace caisse::updater::testing {
namespace {

struct Emitted {
    std::string window;
    std::string event;
    Json payload;
};

class Bridge : public UpdateFlow {
protected:
    using Answer = test_support::PageAnswer;

    // Blocks until the bridge replies. While the release host holds a path the operation needs,
    // use call_async instead, or the test thread waits on itself.
    Answer call(const std::string& operation, Json args = Json::object(), const std::string& window = "main") {
        return call_async(operation, std::move(args), window).get();
    }

    // Returns before the reply exists. The capture is a local, so its future is moved out to the
    // caller before the capture dies.
    std::future<Answer> call_async(const std::string& operation, Json args = Json::object(),
                                   const std::string& window = "main") {
        test_support::AnswerCapture answer;
        bridge.handle({operation, std::move(args), window, {}, answer.respond});
        return std::move(answer.future);
    }

    // A page install that succeeded keeps the install flag until the restart.
    void TearDown() override {
        if (installed) {
            EXPECT_TRUE(UPDATE_RUNNING.load()) << "the flag was given back after an install";
            // Cleared before the base teardown, which expects a free flag. The flag outlives the
            // fixture, so leaving it set would also fail the next test's SetUp.
            UPDATE_RUNNING = false;
        }
        UpdateFlow::TearDown();
    }
    // A test sets this once a page install has succeeded. If it stays false, the base teardown
    // reports the kept flag as a failure.
    bool installed = false;

    // Needs a newer release to be published first, because a check that finds nothing answers null
    // and has no rid. An object without a rid gives -1. Each call costs one manifest request,
    // which the hit counts below include.
    std::int64_t check_rid() {
        auto a = call("check");
        EXPECT_TRUE(a.ok && a.value.is_object()) << a.value;
        return a.value.value("rid", std::int64_t{-1});
    }

    // Hands out a copy made under the lock, since the emitter may be called from a runtime thread
    // while the test reads.
    std::vector<Emitted> events() {
        std::lock_guard lock(emitted_mutex);
        return emitted;
    }

    // The mutex and the list come before the bridge because its emitter writes to both. Members
    // are destroyed in reverse order, so the two outlive the bridge object.
    std::mutex emitted_mutex;
    std::vector<Emitted> emitted;
    // Uses the base fixture's runtime, launcher and program path, so page installs and forced
    // updates act on the same file. Restarts are passed on to deps.restart, which puts both kinds
    // in the one list that restarts() returns.
    UpdaterBridge bridge{runtime,
                         settings(),
                         [this](const std::string& w, const std::string& e, const Json& p) {
                             std::lock_guard lock(emitted_mutex);
                             emitted.push_back({w, e, p});
                         },
                         launcher,
                         [this](const fs::path& p) { deps.restart(p); },
                         exe};
};

// The published version equals the one in settings(). That is a successful answer holding null,
// not an error.
TEST_F(Bridge, CheckAnswersNullWhenNothingIsNewer) {
    publish("1.114.0", elf_program());
    auto a = call("check");
    ASSERT_TRUE(a.ok) << a.value;
    EXPECT_TRUE(a.value.is_null());
}

// The manifest's `notes` and `pub_date` reach the page as `body` and `date`. `currentVersion` is
// taken from the settings, not from the manifest.
TEST_F(Bridge, CheckDescribesTheRelease) {
    publish("1.115.0", elf_program());
    auto a = call("check");
    ASSERT_TRUE(a.ok) << a.value;
    EXPECT_TRUE(a.value["rid"].is_number_integer());
    EXPECT_EQ(a.value["version"], "1.115.0");
    EXPECT_EQ(a.value["currentVersion"], "1.114.0");
    EXPECT_EQ(a.value["body"], "Faster receipts");
    EXPECT_EQ(a.value["date"], "2025-03-01T10:00:00Z");
}

TEST_F(Bridge, FillsAddressPlaceholders) {
    const char* path = "/caisse/linux/x86_64/1.114.0/bin/latest.json";
    host.serve(path, {200, "OK", manifest("1.114.0", Json::object()).dump(), true});
    UpdaterSettings s = settings();
    s.endpoints = {host.url("/caisse/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}/latest.json")};
    // A second bridge is needed because the fixture's own was built with the plain manifest
    // address. The null answer only says that 1.114.0 is not newer; the single hit on the fully
    // expanded path is what shows that all four placeholders were filled.
    UpdaterBridge templated(runtime, s, {}, launcher, {}, exe);
    test_support::AnswerCapture answer;
    templated.handle({"check", Json::object(), "main", {}, answer.respond});
    EXPECT_TRUE(answer.future.get().value.is_null());
    EXPECT_EQ(host.hits(path), 1);
}

TEST_F(Bridge, DownloadAndInstallReportsProgressToTheCallingWindow) {
    // 307,211 bytes: whole kilobytes plus 11, so a lost short tail would show in the sum of chunk
    // lengths below.
    const std::string program = elf_program(300 * 1024 + 11);
    publish("1.115.0", program);
    auto rid = check_rid();
    auto a = call("download_and_install", {{"rid", rid}, {"channel", "updater-progress-1"}});
    ASSERT_TRUE(a.ok) << a.value;
    EXPECT_TRUE(a.value.is_null());
    EXPECT_EQ(read_file(exe), program);
    EXPECT_TRUE(restarts().empty()) << "the page restarts through the process bridge";
    installed = true;

    auto ev = events();
    // Guards front(), back() and the loop: at the least there is one Started, one Progress and one
    // Finished event.
    ASSERT_GE(ev.size(), 3u);
    EXPECT_EQ(ev.front().payload, Json({{"event", "Started"}, {"data", {{"contentLength", program.size()}}}}));
    EXPECT_EQ(ev.back().payload, Json({{"event", "Finished"}}));
    std::size_t received = 0;
    // Visits what lies between the first and last event. Each chunkLength is the size of that
    // chunk, not a running total, so the values must add up to the whole package.
    for (std::size_t i = 1; i + 1 < ev.size(); ++i) {
        ASSERT_EQ(ev[i].payload["event"], "Progress");
        received += ev[i].payload["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, program.size());
    for (const auto& e : ev) {
        EXPECT_EQ(e.window, "main");
        EXPECT_EQ(e.event, "updater-progress-1");
    }
}

TEST_F(Bridge, FollowsARedirectToThePackage) {
    const std::string program = elf_program(5000);
    publish("1.115.0", program);
    host.serve("/caisse/mirror/pelzo", {200, "OK", program, true});
    // Replaces the answer publish() put at this path, so it must come after it. The mirror's file
    // name differs from the signed one, yet the install succeeds: the signed name is compared with
    // the address in the manifest, not with the redirect's target.
    host.serve(package_path, {302, "Found", "moved", true, host.url("/caisse/mirror/pelzo")});
    auto a = call("download_and_install", {{"rid", check_rid()}, {"channel", "c"}});
    ASSERT_TRUE(a.ok) << a.value;
    installed = true;
    EXPECT_EQ(read_file(exe), program);
    auto ev = events();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.front().payload["data"]["contentLength"], program.size()) << "the final answer's length";
    // Were the redirect's body "moved" counted as well, this sum would be 5 bytes too high.
    std::size_t received = 0;
    for (const auto& e : ev)
        if (e.payload["event"] == "Progress") received += e.payload["data"]["chunkLength"].get<std::size_t>();
    EXPECT_EQ(received, program.size()) << "the redirect's own body is not part of the package";
}

TEST_F(Bridge, UnknownLengthStartsWithNull) {
    publish("1.115.0", elf_program(), nullptr, /*send_length=*/false);
    // `installed` stays false here, so the base teardown also proves that a download alone does
    // not keep the update flag.
    auto a = call("download", {{"rid", check_rid()}, {"channel", "c"}});
    ASSERT_TRUE(a.ok) << a.value;
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().front().payload, Json({{"event", "Started"}, {"data", {{"contentLength", nullptr}}}}));
    EXPECT_EQ(read_file(exe), old_program) << "a download alone installs nothing";
}

TEST_F(Bridge, InstallTakesTheDownloadedPackage) {
    const std::string program = elf_program();
    publish("1.115.0", program);
    auto rid = check_rid();

    // Installing before downloading is refused, but the refusal must not use up the rid: the same
    // one is downloaded and installed below.
    auto early = call("install", {{"rid", rid}});
    ASSERT_FALSE(early.ok);
    EXPECT_EQ(early.value, "the update has not been downloaded yet");

    ASSERT_TRUE(call("download", {{"rid", rid}}).ok);
    EXPECT_TRUE(events().empty()) << "no channel, no events";
    EXPECT_EQ(read_file(exe), old_program);
    auto a = call("install", {{"rid", rid}});
    ASSERT_TRUE(a.ok) << a.value;
    installed = true;
    EXPECT_EQ(read_file(exe), program);
}

// Covers three moments: a second page install and a forced update while the first install is
// downloading, the first one finishing, and further attempts before the restart. The flag must
// turn them away in both the first and the last.
TEST_F(Bridge, InstallsOneAtATimeWithTheForcedUpdate) {
    const std::string program = elf_program(9000);
    publish("1.115.0", program);
    const auto rid = check_rid();
    const auto other_rid = check_rid();  // the settings section's own check
    // Holding the package keeps the first install in flight. Waiting for its request makes sure it
    // is the one that owns the flag before the rivals start.
    host.hold(package_path);
    auto first = call_async("download_and_install", {{"rid", rid}, {"channel", "c"}});
    ASSERT_TRUE(host.wait_for_hit(package_path, std::chrono::seconds(5)));

    // While it downloads: another page install and the watchdog's run are
    // refused at once (before, both went on and installed).
    auto second = call_async("download_and_install", {{"rid", other_rid}, {"channel", "c"}});
    std::promise<Result<bool>> forced;
    // Spawned rather than run with block_on, so that a forced update that waits shows up as a
    // timeout below instead of hanging the test.
    runtime.spawn([this, &forced]() -> boost::asio::awaitable<void> { forced.set_value(co_await force_update(deps)); });
    auto forced_answer = forced.get_future();
    const auto at_once = std::chrono::seconds(5);
    bool refused = second.wait_for(at_once) == std::future_status::ready &&
                   forced_answer.wait_for(at_once) == std::future_status::ready;
    // If a rival did wait, the held transfers are let go first, because the failing assertion
    // leaves the test at once.
    if (!refused) host.release();
    ASSERT_TRUE(refused) << "a second install waited for the first";
    auto second_answer = second.get();
    EXPECT_FALSE(second_answer.ok);
    EXPECT_EQ(second_answer.value, "UPDATE_ALREADY_RUNNING");
    auto forced_result = forced_answer.get();
    ASSERT_FALSE(forced_result);
    EXPECT_EQ(forced_result.error(), "UPDATE_ALREADY_RUNNING");

    host.release();
    auto done = first.get();
    ASSERT_TRUE(done.ok) << done.value;
    installed = true;
    EXPECT_EQ(read_file(exe), program);

    // Installed, not yet restarted: nothing installs again in this process.
    ASSERT_TRUE(call("download", {{"rid", other_rid}}).ok) << "a download alone changes nothing";
    // This rid's package is now downloaded, so the refusal can only come from the flag and not
    // from a missing download.
    auto again = call("install", {{"rid", other_rid}});
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.value, "UPDATE_ALREADY_RUNNING");
    // The two manifest hits are the two check_rid() calls. Neither the refused forced update nor
    // the watchdog may add a third, so both must stop at the flag before asking the release host.
    boot_watchdog_main(runtime, deps, std::atomic<bool>{false}, std::chrono::steady_clock::now());
    EXPECT_EQ(host.hits(manifest_path), 2) << "the watchdog checked nothing";
    EXPECT_EQ(host.hits(package_path), 2) << "the first install's and the lone download's";
    EXPECT_TRUE(restarts().empty());
}

TEST_F(Bridge, BadDownloadLeavesNothingToInstall) {
    // The settings carry the public half of `key`, so a package signed by `other_key` arrives
    // whole and fails only at the signature.
    publish("1.115.0", elf_program(), other_key.get());
    auto rid = check_rid();
    auto a = call("download_and_install", {{"rid", rid}, {"channel", "c"}});
    ASSERT_FALSE(a.ok);
    EXPECT_NE(a.value.get<std::string>().find("another key"), std::string::npos) << a.value;
    // Asks again with the same rid, to show that the rejected bytes were not kept under it.
    auto install = call("install", {{"rid", rid}});
    ASSERT_FALSE(install.ok);
    expect_untouched();
}

TEST_F(Bridge, RefusesBadCalls) {
    // The rows are a missing rid, a rid of the wrong type, a channel of the wrong type, an unknown
    // rid and an unknown operation. The channel row uses a rid that no check handed out and still
    // expects the channel error, so argument types are judged before the rid is looked up.
    struct Case {
        const char* operation;
        Json args;
        const char* contains;
    } cases[] = {
        {"download", Json::object(), "`rid` for command `updater.download`"},
        {"install", {{"rid", "1"}}, "`rid` for command `updater.install`"},
        {"download_and_install", {{"rid", 1}, {"channel", 5}}, "`channel` for command `updater.download_and_install`"},
        {"download", {{"rid", 424242}}, "no pending update has the resource id 424242"},
        {"uninstall", Json::object(), "the updater has no operation named uninstall"},
    };
    for (const auto& c : cases) {
        auto a = call(c.operation, c.args);
        ASSERT_FALSE(a.ok) << c.operation;
        EXPECT_NE(a.value.get<std::string>().find(c.contains), std::string::npos) << a.value;
    }
}

TEST_F(Bridge, SharesItsSettingsWithTheForcedUpdate) {
    publish("1.115.0", elf_program());
    // Unlike a page install, a forced update restarts the program itself and gives the flag back
    // even after success. That is why `installed` stays false.
    auto r = block_on(runtime, force_update(bridge.force_update_deps()));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(restarts(), std::vector<fs::path>{exe});
}

}  // namespace
}  // namespace caisse::updater::testing
