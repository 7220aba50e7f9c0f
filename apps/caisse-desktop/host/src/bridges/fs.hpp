#pragma once

#include <functional>
#include <memory>

#include "bridges/resources.hpp"
#include "bridges/scope.hpp"
#include "framework/bridge.hpp"
#include "framework/runtime.hpp"

namespace caisse::bridges {

// "fs": exists, open (for writing), write (to an open file), write_file.
// Every path is resolved (symbolic links and "..") and matched against the
// call's `path` scopes before use; files are opened without following any
// symbolic link, so a link swapped in after the check cannot redirect the
// write. Work runs on the runtime's blocking pool.
//
//   exists {path} -> bool
//   open {path, options: {write, append, truncate, create, createNew}} -> rid
//   write {rid, data: base64} -> bytes written
//   write_file {path, data: base64, options: {append, create = true, createNew}} -> null
class FsBridge final : public framework::Bridge {
public:
    FsBridge(framework::Runtime& runtime, std::function<PathVars()> vars = current_path_vars,
             std::shared_ptr<ResourceTable> resources = shared_resources());
    std::string_view name() const override { return "fs"; }
    void handle(framework::BridgeCall call) override;

private:
    framework::Runtime& runtime_;
    std::function<PathVars()> vars_;
    std::shared_ptr<ResourceTable> resources_;
};

}  // namespace caisse::bridges
