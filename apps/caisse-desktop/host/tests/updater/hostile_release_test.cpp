// Release hosts that misbehave: oversized or deeply nested manifests, hosts
// that stall or drip. Each run must end with a clear error, install nothing
// and give the update slot back.
#include "flow_fixture.hpp"

namespace caisse::updater::testing {
namespace {

using std::chrono::milliseconds;
using HostileRelease = UpdateFlow;

// A depth of 2 puts [[]] where the platform entry belongs. The version is newer than the installed
// one, so a run that accepts the nesting goes on to look at that entry.
std::string nested_manifest(std::size_t depth) {
    std::string deep(depth, '[');
    deep.append(depth, ']');
    return R"({"version":"99.0.0","platforms":{"linux-x86_64":)" + deep + "}}";
}

TEST_F(HostileRelease, BoundsTheManifest) {
    std::string padded = manifest("1.115.0", Json::object()).dump();
    // Inserted before the closing brace, so the text stays valid JSON and only its size is at
    // fault: 3,145,728 filler bytes against a limit of 1,048,576.
    padded.insert(padded.size() - 1, ",\"pad\":\"" + std::string(3u << 20, 'x') + "\"");
    struct Case {
        const char* name;
        std::string body;
        bool send_length;
        const char* error;
    } cases[] = {
        // Copying this one recursed once per level and overflowed the stack.
        {"nested 50 000 levels", nested_manifest(50'000), true, "the release manifest nests deeper than 32 levels"},
        {"3 MiB with its length", padded, true, "larger than 1048576 bytes"},
        {"3 MiB without a length", padded, false, "larger than 1048576 bytes"},
    };
    // The deeply nested body is only about 100 KB, so it passes the size limit and must be stopped
    // by depth. The padded one without a length shows that the limit also holds when no size is
    // announced.
    for (const auto& c : cases) {
        host.serve(manifest_path, {200, "OK", c.body, c.send_length});
        auto r = force();
        ASSERT_FALSE(r) << c.name;
        EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
        EXPECT_FALSE(UPDATE_RUNNING.load()) << c.name;
    }
    EXPECT_EQ(host.hits(package_path), 0);
    expect_untouched();

    // Nesting a manifest really needs is fine.
    host.serve(manifest_path, {200, "OK", nested_manifest(8), true});
    // The entry is an array and not an object, so it counts as missing. Getting that error shows
    // that eight levels passed the depth check.
    auto shallow = force();
    ASSERT_FALSE(shallow);
    EXPECT_EQ(shallow.error(), "the release manifest has no entry for the platform linux-x86_64");
}

TEST_F(HostileRelease, CheckHasAnOverallTimeLimit) {
    // In 400 ms the drip delivers about 16 bytes, far less than the manifest, so the limit has to
    // cover the whole fetch and not just the gaps between bytes.
    deps.settings.check_time_limit = milliseconds(400);
    const std::string body = manifest("1.114.0", Json::object()).dump();
    struct Case {
        const char* name;
        ReleaseHost::Answer answer;
        bool hold;
    } cases[] = {
        {"stalls", {200, "OK", body, true}, true},
        // 2 bytes every 50 ms: fast enough for any stall detector.
        {"drips", {200, "OK", body, true, {}, 2, milliseconds(50)}, false},
    };
    for (const auto& c : cases) {
        host.serve(manifest_path, c.answer);
        if (c.hold) host.hold(manifest_path);
        auto r = force();
        // Released before the assertion, so a failing row does not leave the host holding the
        // path.
        host.release();
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().rfind("the release manifest could not be fetched: ", 0), 0u) << c.name << ": " << r.error();
        EXPECT_FALSE(UPDATE_RUNNING.load()) << c.name;
    }
    expect_untouched();
}

TEST_F(HostileRelease, DownloadTimeScalesWithTheAnnouncedSize) {
    // In order: the base time, the slowest accepted rate in bytes per second, the upper bound, and
    // the time for an unknown length. 4096 bytes at 1 MiB per second add about 4 ms to the 300,
    // while a missing length allows 600 ms.
    deps.settings.download_limit = {milliseconds(300), 1u << 20, milliseconds(1500), milliseconds(600)};
    const std::string program = elf_program(4096);
    struct Case {
        const char* name;
        bool send_length;
        bool hold;
        const char* error;
    } cases[] = {
        {"drips with a length", true, false, "it took longer than its size allows"},
        {"drips without a length", false, false, "it took longer than its size allows"},
        {"stalls before answering", true, true, "timed out"},
    };
    for (const auto& c : cases) {
        publish("1.115.0", program, nullptr, c.send_length);
        // Replaces the quick answer from publish(). At 16 bytes every 20 ms, 4096 bytes need about
        // 5 seconds, well past either limit.
        host.serve(package_path, {200, "OK", program, c.send_length, {}, 16, milliseconds(20)});
        if (c.hold) host.hold(package_path);
        auto r = force();
        host.release();
        ASSERT_FALSE(r) << c.name;
        EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
        EXPECT_FALSE(UPDATE_RUNNING.load()) << c.name;
    }
    expect_untouched();

    // The same package, sent at once, fits its limit.
    publish("1.115.0", program);
    auto r = force();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read_file(exe), program);
}

// A host that crawls below the low-speed rate is given up after the low-speed
// window, long before the overall limits, and the next run starts afresh.
TEST_F(HostileRelease, CrawlingDownloadEndsAfterItsLowSpeedWindow) {
    deps.settings.low_speed.time = std::chrono::seconds(1);
    const std::string program = elf_program(4096);
    struct Case {
        const char* name;
        bool send_length;
    } cases[] = {{"with a length", true}, {"without a length", false}};
    for (const auto& c : cases) {
        publish("1.115.0", program, nullptr, c.send_length);
        // 160 bytes a second: the whole package would take 25 s.
        host.serve(package_path, {200, "OK", program, c.send_length, {}, 16, milliseconds(100)});
        auto r = force();
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().rfind("the update could not be downloaded: ", 0), 0u) << c.name << ": " << r.error();
        EXPECT_NE(r.error().find("too slow"), std::string::npos) << c.name << ": " << r.error();
        EXPECT_FALSE(UPDATE_RUNNING.load()) << c.name;
    }
    expect_untouched();
}

TEST(DownloadTimeLimit, FloorPlusSizeAtTheSlowestRate) {
    using std::chrono::seconds;
    // Ten times 64 KiB adds 10 s to the 120, and 32 KiB adds half a second. A length of 0 gets the
    // bare base time, unlike an unknown one, which gets 30 minutes. The largest 64-bit length must
    // end at the 4-hour bound and not overflow on the way.
    const DownloadTimeLimit limit{seconds(120), 64 * 1024, std::chrono::hours(4), std::chrono::minutes(30)};
    struct Case {
        std::optional<std::uint64_t> length;
        milliseconds expected;
    } cases[] = {
        {std::nullopt, std::chrono::minutes(30)}, {0, seconds(120)},
        {64 * 1024 * 10, seconds(130)},           {32 * 1024, milliseconds(120'500)},
        {UINT64_MAX, std::chrono::hours(4)},
    };
    for (const auto& c : cases) EXPECT_EQ(download_time_limit(limit, c.length), c.expected) << c.length.value_or(0);
}

}  // namespace
}  // namespace caisse::updater::testing
