#pragma once

#include <atomic>
#include <filesystem>
#include <functional>

#include "framework/command.hpp"
#include "framework/result.hpp"
#include "framework/runtime.hpp"
#include "updater/install.hpp"
#include "updater/updater.hpp"

namespace caisse::updater {

// Single-flight flag of every install, the forced update's and the page's:
// true while one runs, and from a page install's success until the restart.
extern std::atomic<bool> UPDATE_RUNNING;

// Restarts the application from `executable` with the arguments it was
// started with. Does not return in the real host; the path is passed because
// /proc/self/exe names the replaced file once an update is in place.
using RestartFn = std::function<void(const std::filesystem::path& executable)>;

// What a forced update works with; lives as long as the application.
struct ForceUpdateDeps {
    framework::Runtime& runtime;
    UpdaterSettings settings;
    InstallerLauncher& launcher;
    RestartFn restart;
    std::filesystem::path executable;
};

// Checks, downloads, verifies and installs the newest release, silently.
// Single flight: a call while another install runs (or after a page install,
// before the restart) answers "UPDATE_ALREADY_RUNNING" at once. False when nothing newer exists; otherwise the process restarts
// (true only if the restart function returns) or the failure text is answered.
boost::asio::awaitable<Result<bool>> force_update(ForceUpdateDeps& deps);

// The task command `retry_update_now`: arguments ignored, answers the
// forced update's boolean or rejects with its text.
boost::asio::awaitable<void> retry_update_now(ForceUpdateDeps& deps, framework::Responder respond);

}  // namespace caisse::updater
