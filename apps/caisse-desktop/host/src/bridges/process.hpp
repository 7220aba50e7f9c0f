/*
 * Turns a restart request from the page into a call of the function supplied at construction, and
 * rejects any other operation.
 */
#pragma once

#include <functional>

#include "framework/bridge.hpp"

namespace caisse::bridges {

// Restarting the application.
class ProcessBridge final : public framework::Bridge {
public:
    explicit ProcessBridge(std::function<void()> restart) : restart_(std::move(restart)) {}
    std::string_view name() const override { return "process"; }
    void handle(framework::BridgeCall call) override {
        if (call.operation == "restart") {
            restart_();  // does not return
            return;
        }
        call.respond.reject("unknown operation process." + call.operation);
    }

private:
    // Must hold a callable, since calling an empty std::function throws.
    std::function<void()> restart_;
};

}  // namespace caisse::bridges
