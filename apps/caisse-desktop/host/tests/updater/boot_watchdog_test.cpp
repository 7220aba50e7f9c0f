/*
 * Tests the watchdog that starts a forced update when the interface has not reported ready by a
 * deadline. The fixture tests call boot_watchdog_main directly on the test's thread, with a local
 * ready flag and a chosen deadline. The last test goes through spawn_boot_watchdog and a detached
 * thread. UPDATE_RUNNING is shared by the whole process, so a test must leave it false for the
 * next one.
 */
#include "boot_watchdog.hpp"

#include <memory>
#include <thread>
#include <vector>

#include "flow_fixture.hpp"

namespace caisse::updater::testing {
namespace {

using BootWatchdog = UpdateFlow;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST_F(BootWatchdog, ReadyInterfaceMeansNoRequest) {
    publish("1.115.0", elf_program());
    std::atomic<bool> ready{true};
    boot_watchdog_main(runtime, deps, ready, steady_clock::now() + milliseconds(20));
    EXPECT_TRUE(host.requests().empty());
    expect_untouched();
}

TEST_F(BootWatchdog, SilentInterfaceRunsTheForcedUpdate) {
    const std::string program = elf_program();
    publish("1.115.0", program);
    std::atomic<bool> ready{false};
    auto start = steady_clock::now();
    boot_watchdog_main(runtime, deps, ready, start + milliseconds(50));
    // Ready stays false, so the update may not start before the deadline has passed.
    EXPECT_GE(steady_clock::now() - start, milliseconds(50));
    EXPECT_EQ(read_file(exe), program);
    EXPECT_EQ(restarts(), std::vector<fs::path>{exe});
}

TEST_F(BootWatchdog, DropsEveryFailure) {
    publish("1.115.0", elf_program());
    // The manifest is still served, so the run fails only at the package download; a single hit
    // shows that it is not retried.
    host.serve(package_path, {404, "Not Found", "", true});
    std::atomic<bool> ready{false};
    boot_watchdog_main(runtime, deps, ready, steady_clock::now());
    EXPECT_EQ(host.hits(package_path), 1);
    expect_untouched();

    UPDATE_RUNNING = true;  // the operator's run is in progress
    boot_watchdog_main(runtime, deps, ready, steady_clock::now());
    // Still the one hit from the first run: the second stopped before fetching the manifest.
    EXPECT_EQ(host.hits(manifest_path), 1) << "the watchdog's own attempt was refused";
    UPDATE_RUNNING = false;
}

// The spawned thread is detached, so what it uses lives for the whole process,
// as in the application.
struct Process {
    ReleaseHost host;
    framework::Runtime runtime{2, 2};
    LinuxInstallerLauncher launcher;
    // Built from runtime and launcher, so both must be declared above it.
    ForceUpdateDeps deps{runtime, {}, launcher, {}, {}};
    std::atomic<bool> ready{false};
};

Process& process_lifetime() {
    static std::vector<std::unique_ptr<Process>> alive;
    // Held by pointer, so the references handed out stay valid when the vector grows.
    return *alive.emplace_back(std::make_unique<Process>());
}

TEST(BootWatchdogThread, CountsFromTheSetupHookAndReadsTheFlagOnce) {
    Process& late = process_lifetime();  // never ready
    // The manifest lists no platforms and so offers no package; the request for it is the sign
    // that the watchdog fired.
    late.host.serve("/latest.json", {200, "OK", R"({"version":"1.114.0","platforms":{}})", true});
    late.deps.settings.endpoints = {late.host.url("/latest.json")};
    auto start = steady_clock::now();
    spawn_boot_watchdog(late.runtime, late.deps, late.ready, milliseconds(100));
    ASSERT_TRUE(late.host.wait_for_hit("/latest.json", std::chrono::seconds(5)));
    EXPECT_GE(steady_clock::now() - start, milliseconds(100));
    // Let its run end: the flag is process-wide.
    for (int i = 0; i < 500 && UPDATE_RUNNING.load(); ++i) std::this_thread::sleep_for(milliseconds(10));
    ASSERT_FALSE(UPDATE_RUNNING.load());
    std::this_thread::sleep_for(milliseconds(20));

    Process& on_time = process_lifetime();  // ready while the watchdog sleeps
    on_time.deps.settings.endpoints = {on_time.host.url("/latest.json")};
    spawn_boot_watchdog(on_time.runtime, on_time.deps, on_time.ready, milliseconds(100));
    // Set after the spawn but before the 100 ms are over, so the test passes only if the flag is
    // read at the end of the delay.
    on_time.ready = true;
    // Well past the 100 ms delay, so a request would have had time to arrive.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(on_time.host.requests().empty());
}

}  // namespace
}  // namespace caisse::updater::testing
