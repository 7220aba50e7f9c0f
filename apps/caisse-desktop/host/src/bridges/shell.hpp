#pragma once

#include <memory>

#include "bridges/launcher.hpp"
#include "framework/bridge.hpp"

namespace caisse::bridges {

// The address schemes handed to the desktop's default handlers.
bool is_external_scheme(const std::string& scheme);

// "shell": open {url} with the system's default handler (http, https, mailto
// and tel addresses only). Its page script sends a click on a `_blank` link
// to such an address there instead of navigating.
class ShellBridge final : public framework::Bridge {
public:
    explicit ShellBridge(std::shared_ptr<Launcher> launcher = desktop_launcher()) : launcher_(std::move(launcher)) {}
    std::string_view name() const override { return "shell"; }
    std::string page_script() const override;
    void handle(framework::BridgeCall call) override;

private:
    std::shared_ptr<Launcher> launcher_;
};

}  // namespace caisse::bridges
