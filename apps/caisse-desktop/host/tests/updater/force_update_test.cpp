/*
 * Runs the forced update from manifest to restart and pins down its answer at each place where it
 * can stop. True means installed, false means nothing newer, and everything else is an error text.
 * The failure tests spoil one part of an otherwise good release and then check that the program,
 * its folder and the restart list are untouched. Others cover a second call during a run, the
 * page's retry command, and a shutdown in the middle of a transfer.
 */
#include <future>

#include "flow_fixture.hpp"

namespace caisse::updater::testing {
namespace {

using ForceUpdate = UpdateFlow;

TEST_F(ForceUpdate, NothingNewerAnswersFalseAndDownloadsNothing) {
    // The versions are equal, lower, a pre-release, and the same version with build metadata.
    // Under semantic versioning 1.114.0-rc.1 ranks below 1.114.0, and +rebuild does not count in
    // the order, so none of them is newer.
    for (const char* version : {"1.114.0", "1.113.9", "1.114.0-rc.1", "1.114.0+rebuild"}) {
        publish(version, elf_program());
        auto r = force();
        ASSERT_TRUE(r) << version << ": " << r.error();
        EXPECT_FALSE(*r) << version;
    }
    EXPECT_EQ(host.hits(package_path), 0);
    EXPECT_EQ(host.requests().at(0).headers.at("accept"), "application/json");
    expect_untouched();
}

TEST_F(ForceUpdate, ReplacesTheApplicationAndRestartsIt) {
    const std::string program = elf_program(64 * 1024 + 7);
    publish("1.115.0", program);
    auto r = force();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(*r);
    EXPECT_EQ(read_file(exe), program);
    // The new file must carry the 0751 that SetUp gave the old one; without its execute bits the
    // restart could not run it.
    EXPECT_EQ(fs::status(exe).permissions() & fs::perms::mask, static_cast<fs::perms>(0751));
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"caisse-pelzo"});
    EXPECT_EQ(restarts(), std::vector<fs::path>{exe});
    // The manifest request is passed over because it asks for JSON. The replaced file above
    // already shows that a package request took place.
    for (const auto& req : host.requests()) {
        if (req.path == package_path) {
            EXPECT_EQ(req.headers.at("accept"), "application/octet-stream");
        }
    }
}

// Without an announced size nothing can be compared with the received length. A body cut short
// would fail the signature check instead.
TEST_F(ForceUpdate, CompletesWithoutContentLength) {
    const std::string program = elf_program(200 * 1024);
    publish("1.115.0", program, nullptr, /*send_length=*/false);
    auto r = force();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(*r);
    EXPECT_EQ(read_file(exe), program);
}

TEST_F(ForceUpdate, BrokenPlatformEntryFailsAndFreesTheFlag) {
    // A real signature and address are used so that each row has exactly one thing wrong with it.
    const std::string sig = key->sign_base64(elf_program());
    const std::string url = host.url(package_path);
    struct Case {
        const char* name;
        Json platforms;
        const char* expected;
    } cases[] = {
        {"no entry for linux",
         {{"windows-x86_64", {{"url", url}, {"signature", sig}}}},
         "the release manifest has no entry for the platform linux-x86_64"},
        {"no url",
         {{"linux-x86_64", {{"signature", sig}}}},
         "the release manifest's entry for linux-x86_64 has no url"},
        {"no signature",
         {{"linux-x86_64", {{"url", url}}}},
         "the release manifest's entry for linux-x86_64 has no signature"},
    };
    for (const auto& c : cases) {
        serve_manifest(manifest("1.115.0", c.platforms));
        auto r = force();
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.expected);
        // Checked in each row because a flag left set would turn the next row's error into
        // UPDATE_ALREADY_RUNNING and hide which row kept it.
        EXPECT_FALSE(UPDATE_RUNNING.load()) << c.name;
    }
    // Each press ran a fresh check.
    EXPECT_EQ(host.hits(manifest_path), 3);
    EXPECT_EQ(host.hits(package_path), 0);
    expect_untouched();
}

// The server sends a reason that differs from the standard phrase, to show which of the two
// reaches the message: 404 sent as "Gone Fishing" must read "Not Found". 599 has no standard
// phrase and gets the fixed text.
TEST_F(ForceUpdate, FailedDownloadStatusNamesCodeAndStandardPhrase) {
    struct Case {
        int status;
        const char* wire_reason;
        const char* expected;
    } cases[] = {
        {404, "Gone Fishing", "Download request failed with status: 404 Not Found"},
        {503, "Busy", "Download request failed with status: 503 Service Unavailable"},
        {599, "Whatever", "Download request failed with status: 599 <unknown status code>"},
    };
    for (const auto& c : cases) {
        publish("1.115.0", elf_program());
        // Must follow publish(), which has just put a 200 answer at the same path.
        host.serve(package_path, {c.status, c.wire_reason, "error page", true});
        auto r = force();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.expected);
    }
    expect_untouched();
}

TEST_F(ForceUpdate, RefusesWhatTheKeyDidNotSign) {
    const std::string program = elf_program();
    std::string tampered = program;
    // Flips one bit in the middle byte. The length stays the same, so a size check would not
    // notice it.
    tampered[tampered.size() / 2] ^= 0x20;

    publish("1.115.0", program, other_key.get());
    auto foreign = force();
    ASSERT_FALSE(foreign);
    EXPECT_NE(foreign.error().find("another key"), std::string::npos) << foreign.error();

    publish("1.115.0", program);
    // The manifest still carries the signature of the untouched program. The key is right and the
    // content wrong, the reverse of the case above, and the error has to say so.
    host.serve(package_path, {200, "OK", tampered, true});
    auto altered = force();
    ASSERT_FALSE(altered);
    EXPECT_EQ(altered.error(), "the update's signature does not match its content");

    expect_untouched();
}

TEST_F(ForceUpdate, RefusesAnOlderSignedPackageUnderANewerManifest) {
    // 1.115.0 as it was released: signed under its own name.
    const std::string older = elf_program(8192, 'o');
    // One signature serves every attempt below; only the announced version and the address change.
    const std::string signature = key->sign_file_base64(older, package_file);
    const std::string renamed_path = "/caisse/packages/caisse-pelzo-99.0.0";
    host.serve(package_path, {200, "OK", older, true});
    host.serve(renamed_path, {200, "OK", older, true});
    // Both rows announce 99.0.0. Under its old name the package gives itself away by the version
    // in the signed name; under a new name the file name no longer matches the signed one.
    struct Case {
        std::string path;
        const char* error;
    } cases[] = {
        {package_path, "the update's signature is for version 1.115.0, not 99.0.0"},
        {renamed_path, "the update's signature is for the file \"caisse-pelzo-1.115.0\", not \"caisse-pelzo-99.0.0\""},
    };
    for (const auto& c : cases) {
        serve_manifest(manifest("99.0.0", {{"linux-x86_64", {{"url", host.url(c.path)}, {"signature", signature}}}}));
        auto r = force();
        ASSERT_FALSE(r) << c.path;
        // rfind with position 0 tests for a prefix, so the message may go on after the expected
        // text.
        EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
        // One request per address: the package is fetched, refused, and not tried again.
        EXPECT_EQ(host.hits(c.path), 1);
    }
    expect_untouched();

    // Announced as what it is, it installs.
    serve_manifest(
        manifest("1.115.0", {{"linux-x86_64", {{"url", host.url(package_path)}, {"signature", signature}}}}));
    auto r = force();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read_file(exe), older);
}

TEST_F(ForceUpdate, SignedPackageForAnotherSystemChangesNothing) {
    std::string arm_or_intel = elf_program();
    // Byte 18 is the low byte of that field in a little-endian ELF header. XOR with a non-zero
    // value always changes it; x86-64's 62, for example, becomes 65.
    arm_or_intel[18] ^= 0x7F;  // another e_machine
    const char* windows = "the update package is a Windows installer, which cannot be installed on this system";
    struct Case {
        std::string package;
        const char* expected;
    } cases[] = {
        {"PK\x03\x04 a zip archive", windows},
        {"MZ an nsis installer", windows},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 an msi", windows},
        {arm_or_intel, "the update package is a program for another kind of computer; nothing was installed"},
        {"#!/bin/sh\necho\n", "the update package is not an installer for this system; nothing was installed"},
    };
    for (const auto& c : cases) {
        // Each package is signed with the right key under the right name, so the refusal can only
        // come from looking at the content.
        publish("1.115.0", c.package);
        auto r = force();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.expected);
    }
    expect_untouched();
}

TEST_F(ForceUpdate, SecondCallWhileRunningIsRefusedAtOnce) {
    // Not a newer version, so the first run ends with false once released and leaves nothing to
    // clean up.
    publish("1.114.0", elf_program());
    host.hold(manifest_path);
    std::promise<Result<bool>> first;
    runtime.spawn([this, &first]() -> boost::asio::awaitable<void> { first.set_value(co_await force_update(deps)); });
    // Without this wait the second call could start first, take the flag itself and block on the
    // held manifest.
    ASSERT_TRUE(host.wait_for_hit(manifest_path, std::chrono::seconds(5)));

    auto second = force();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "UPDATE_ALREADY_RUNNING");
    EXPECT_EQ(host.hits(manifest_path), 1);  // it never reached the release host

    host.release();
    auto r = first.get_future().get();
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(*r);

    // The flag is free again: the next call runs.
    auto next = force();
    ASSERT_TRUE(next) << next.error();
    // One hit from the first run and one from this one; the refused call adds none.
    EXPECT_EQ(host.hits(manifest_path), 2);
}

TEST_F(ForceUpdate, UnreachableReleaseHostIsAnAnswerToo) {
    // Port 1 on the loopback address is expected to have no listener. Only the start of the
    // message is compared, as the rest depends on the transport's own wording.
    deps.settings.endpoints = {"http://127.0.0.1:1/caisse/latest.json"};
    auto r = force();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("the release manifest could not be fetched: ", 0), 0u) << r.error();
    // An empty address list has its own message, apart from a host that cannot be reached.
    deps.settings.endpoints.clear();
    auto unset = force();
    ASSERT_FALSE(unset);
    EXPECT_EQ(unset.error(), "the updater has no release manifest address configured");
}

TEST_F(ForceUpdate, RetryCommandAnswersThePage) {
    // Turns the two-callback reply into a pair of success and value. The callbacks refer to the
    // local promise, so get() has to block until one of them has run.
    auto call = [this] {
        std::promise<std::pair<bool, Json>> answer;
        framework::Responder respond(
            [&](Json v) {
                answer.set_value({true, std::move(v)});
            },
            [&](std::string e) {
                answer.set_value({false, Json(e)});
            });
        runtime.spawn(retry_update_now(deps, respond));
        return answer.get_future().get();
    };
    publish("1.114.0", elf_program());
    // "Nothing newer" reaches the page as a success holding false. Only a real failure, as in the
    // second call, takes the error path with its text.
    EXPECT_EQ(call(), std::make_pair(true, Json(false)));

    publish("1.115.0", elf_program());
    host.serve(package_path, {404, "Not Found", "", true});
    EXPECT_EQ(call(), std::make_pair(false, Json("Download request failed with status: 404 Not Found")));
}

// Uses a runtime of its own, since the test shuts it down.
TEST(UpdateDownload, ClosingTheTillEndsADownloadInFlight) {
    ReleaseHost host;
    host.serve("/pkg", {200, "OK", "never sent", true});
    host.hold("/pkg");
    framework::Runtime runtime{1, 1};
    HttpRequest request;
    request.url = host.url("/pkg");
    // The coroutine reaches its captures through the lambda object, not through its own frame. The
    // lambda therefore has a name and stays alive; calling a temporary one would leave the
    // captures dangling.
    auto download = [&runtime, &request]() -> boost::asio::awaitable<void> {
        auto job = [&request] { return http_get(request); };
        (void)co_await runtime.run_blocking(job);
    };
    runtime.spawn(download());
    // Makes sure the shutdown meets a transfer already under way, not one that has yet to start.
    ASSERT_TRUE(host.wait_for_hit("/pkg", std::chrono::seconds(5)));
    // The server keeps silent; the transfer must not keep the pool busy.
    EXPECT_TRUE(runtime.shutdown(std::chrono::seconds(5)));
}

}  // namespace
}  // namespace caisse::updater::testing
