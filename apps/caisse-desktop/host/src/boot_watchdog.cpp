#include "boot_watchdog.hpp"

#include <thread>

namespace caisse {

namespace {

// Blocking on the runtime needs a default-constructible result; the outcome
// is dropped anyway.
boost::asio::awaitable<void> forced_update_discarding(updater::ForceUpdateDeps& deps) {
    (void)co_await updater::force_update(deps);
}

}  // namespace

void boot_watchdog_main(framework::Runtime& runtime, updater::ForceUpdateDeps& deps,
                        const std::atomic<bool>& frontend_ready, std::chrono::steady_clock::time_point deadline) {
    std::this_thread::sleep_until(deadline);
    if (frontend_ready.load()) return;
    try {
        runtime.block_on(forced_update_discarding(deps));
    } catch (...) {
        // Dropped like any other outcome; this thread has no one to report to.
    }
}

void spawn_boot_watchdog(framework::Runtime& runtime, updater::ForceUpdateDeps& deps,
                         const std::atomic<bool>& frontend_ready, std::chrono::milliseconds delay) {
    auto deadline = std::chrono::steady_clock::now() + delay;
    std::thread([&runtime, &deps, &frontend_ready, deadline] {
        boot_watchdog_main(runtime, deps, frontend_ready, deadline);
    }).detach();
}

}  // namespace caisse
