#pragma once

#include <functional>
#include <string>

#include "framework/bridge.hpp"

namespace caisse::bridges {

struct AppInfo {
    std::string name;
    std::string version;
    std::string identifier;
};

// "app": name, version, identifier, framework_version, bundle_type,
// supports_multiple_windows. The information is read at each call, so the
// bridge can be registered before the configuration exists.
class AppBridge final : public framework::Bridge {
public:
    explicit AppBridge(std::function<AppInfo()> info) : info_(std::move(info)) {}
    std::string_view name() const override { return "app"; }
    void handle(framework::BridgeCall call) override;

private:
    std::function<AppInfo()> info_;
};

}  // namespace caisse::bridges
