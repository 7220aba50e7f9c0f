#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "framework/bridge.hpp"
#include "framework/events.hpp"
#include "framework/runtime.hpp"
#include "updater/force_update.hpp"
#include "updater/install.hpp"
#include "updater/updater.hpp"

namespace caisse::updater {

// The page's update bridge "updater": check, download, install,
// download_and_install. A check keeps the update it found under a resource
// id (`rid`) for the later calls. Progress goes to the host event named by
// the call's `channel` argument, sent to the calling window. Installs share
// the forced update's single-flight flag (UPDATE_RUNNING): a second one is
// refused with "UPDATE_ALREADY_RUNNING".
class UpdaterBridge final : public framework::Bridge {
public:
    UpdaterBridge(framework::Runtime& runtime, UpdaterSettings settings, framework::EmitToWindow emit,
                  InstallerLauncher& launcher, RestartFn restart,
                  std::filesystem::path executable = running_executable());
    ~UpdaterBridge() override;

    std::string_view name() const override { return "updater"; }
    void handle(framework::BridgeCall call) override;

    // The same settings, launcher, restart and executable, for the forced update.
    ForceUpdateDeps& force_update_deps();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace caisse::updater
