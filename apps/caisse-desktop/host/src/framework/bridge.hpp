#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/command.hpp"
#include "framework/json.hpp"
#include "framework/window_host.hpp"

namespace caisse::framework {

// Allowed and denied values of a permission scope, each an object with one
// key: {"path": pattern} or {"url": pattern}.
struct Scope {
    std::vector<Json> allow;
    std::vector<Json> deny;
};

// One call of a bridge operation that the permission check has let through.
// Pages name it "<bridge>.<operation>" (for instance "updater.check").
struct BridgeCall {
    std::string operation;
    Json args;
    std::string window_label;
    // The matching grant's scope and the bridge's global scope, when present.
    std::vector<Scope> scopes;
    Responder respond;
    // The application's windows; set by the framework for every call.
    WindowHost* windows = nullptr;
};

// A framework extension: page-callable operations, and optionally a script
// run in every page before the page's own scripts.
class Bridge {
public:
    virtual ~Bridge() = default;
    virtual std::string_view name() const = 0;
    virtual std::string page_script() const { return {}; }
    // Answers through call.respond (now or later, from any thread). An
    // operation the bridge does not know is rejected by the bridge.
    virtual void handle(BridgeCall call) = 0;
};

}  // namespace caisse::framework
