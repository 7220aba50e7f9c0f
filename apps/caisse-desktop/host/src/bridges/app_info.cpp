#include "bridges/app_info.hpp"

namespace caisse::bridges {

void AppBridge::handle(framework::BridgeCall call) {
    const std::string& op = call.operation;
    if (op == "framework_version") return call.respond.resolve(std::string(CAISSE_FRAMEWORK_VERSION));
    // The host ships as one executable, not as a system package.
    if (op == "bundle_type") return call.respond.resolve("executable");
    if (op == "supports_multiple_windows") return call.respond.resolve(true);
    if (op == "name" || op == "version" || op == "identifier") {
        const AppInfo info = info_();
        if (op == "name") return call.respond.resolve(info.name);
        if (op == "version") return call.respond.resolve(info.version);
        return call.respond.resolve(info.identifier);
    }
    call.respond.reject("unknown operation app." + op);
}

}  // namespace caisse::bridges
