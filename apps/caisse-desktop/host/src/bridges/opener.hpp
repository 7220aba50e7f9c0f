#pragma once

#include <functional>
#include <memory>

#include "bridges/launcher.hpp"
#include "bridges/scope.hpp"
#include "framework/bridge.hpp"

namespace caisse::bridges {

// "opener": hands files and addresses to the desktop, each within the call's
// scopes.
//
//   open_path {path}          the file with its default application
//   open_url {url}            mailto:, tel:, http: and https: addresses
//   reveal_item_in_dir {path} the file manager showing the item (or its folder)
//
// Its page script takes the link clicks the shell's script leaves alone: a
// link opened with Ctrl or Shift (or Cmd), and one whose new-window target
// comes from a <base> element.
class OpenerBridge final : public framework::Bridge {
public:
    explicit OpenerBridge(std::shared_ptr<Launcher> launcher = desktop_launcher(),
                          std::function<PathVars()> vars = current_path_vars)
        : launcher_(std::move(launcher)), vars_(std::move(vars)) {}
    std::string_view name() const override { return "opener"; }
    std::string page_script() const override;
    void handle(framework::BridgeCall call) override;

private:
    std::shared_ptr<Launcher> launcher_;
    std::function<PathVars()> vars_;
};

}  // namespace caisse::bridges
