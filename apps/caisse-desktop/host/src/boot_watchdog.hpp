#pragma once

#include <atomic>
#include <chrono>

#include "framework/runtime.hpp"
#include "updater/force_update.hpp"
#include "updater/settings.hpp"

namespace caisse {

// When the interface has not said it is ready (FRONTEND_READY) by the
// deadline, runs the forced update once, on this thread, blocking on the
// shared runtime. Every outcome is dropped: nobody is there to tell.
void boot_watchdog_main(framework::Runtime& runtime, updater::ForceUpdateDeps& deps,
                        const std::atomic<bool>& frontend_ready, std::chrono::steady_clock::time_point deadline);

// The setup hook's part: starts the watchdog on a detached thread, counting
// `delay` (20 s unless a test build overrides it) from now. The runtime, the
// deps and the flag must live as long as the process.
void spawn_boot_watchdog(framework::Runtime& runtime, updater::ForceUpdateDeps& deps,
                         const std::atomic<bool>& frontend_ready,
                         std::chrono::milliseconds delay = updater::boot_watchdog_delay());

}  // namespace caisse
