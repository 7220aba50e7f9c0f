/*
 * Answers a page's questions about the application by looking the operation up in a table of small
 * handlers.
 */
#include "bridges/app_info.hpp"

#include "bridges/support.hpp"

namespace caisse::bridges {

namespace {

// Both members are references, so an AppCall must not outlive the handle() call that builds it.
struct AppCall {
    const std::function<AppInfo()>& info;
    const framework::Responder& respond;
};

// Only the last three entries call info(), so the others work without it.
const OperationTable<AppCall> kOperations = {
    {"framework_version", [](AppCall& c) { c.respond.resolve(std::string(CAISSE_FRAMEWORK_VERSION)); }},
    // The host ships as one executable, not as a system package.
    {"bundle_type", [](AppCall& c) { c.respond.resolve("executable"); }},
    {"supports_multiple_windows", [](AppCall& c) { c.respond.resolve(true); }},
    {"name", [](AppCall& c) { c.respond.resolve(c.info().name); }},
    {"version", [](AppCall& c) { c.respond.resolve(c.info().version); }},
    {"identifier", [](AppCall& c) { c.respond.resolve(c.info().identifier); }},
};

}  // namespace

void AppBridge::handle(framework::BridgeCall call) {
    AppCall c{info_, call.respond};
    run_operation(kOperations, "app", call.operation, c, call.respond);
}

}  // namespace caisse::bridges
