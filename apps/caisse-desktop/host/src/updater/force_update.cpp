#include "updater/force_update.hpp"

#include <exception>
#include <string>

#include "updater/errors.hpp"

namespace caisse::updater {

std::atomic<bool> UPDATE_RUNNING{false};

namespace {

// Gives the flag back however the run ends, an exception included.
struct ReleaseOnExit {
    ~ReleaseOnExit() { UPDATE_RUNNING.exchange(false); }
};

boost::asio::awaitable<Result<bool>> run(ForceUpdateDeps& deps) {
    auto updater = Updater::create(deps.runtime, deps.settings, deps.launcher, deps.executable);
    if (!updater) co_return err(updater.error());

    auto found = co_await updater->check();
    if (!found) co_return err(found.error());
    if (!*found) co_return false;

    // Nobody is shown progress during a forced update.
    auto package = co_await updater->download(**found);
    if (!package) co_return err(package.error());

    auto installed = co_await updater->install(*package);
    if (!installed) co_return err(installed.error());

    // The installer did not take over (as on this system): start the new build.
    if (deps.restart) deps.restart(deps.executable);
    co_return true;
}

}  // namespace

boost::asio::awaitable<Result<bool>> force_update(ForceUpdateDeps& deps) {
    if (UPDATE_RUNNING.exchange(true)) co_return err(kUpdateAlreadyRunning);
    ReleaseOnExit release;
    co_return co_await run(deps);
}

boost::asio::awaitable<void> retry_update_now(ForceUpdateDeps& deps, framework::Responder respond) {
    try {
        auto result = co_await force_update(deps);
        if (result) {
            respond.resolve(*result);
        } else {
            respond.reject(result.error());
        }
    } catch (const std::exception& e) {
        respond.reject(std::string("the update failed: ") + e.what());
    }
}

}  // namespace caisse::updater
