#include "permissions.hpp"

#include <array>
#include <string_view>

namespace caisse {

namespace {

struct Grant {
    std::string_view command;
    bool main;
    bool display;
};

// Operations of the bridges this build carries.
constexpr std::array<Grant, 22> kGrants{{
    {"event.emit_to", true, true},
    {"event.listen", true, true},
    {"event.unlisten", true, true},
    {"event.emit", true, false},
    {"os.arch", true, true},
    {"os.exe_extension", true, true},
    {"os.family", true, true},
    {"os.locale", true, true},
    {"os.type", true, true},
    {"os.platform", true, true},
    {"os.version", true, true},
    {"app.bundle_type", true, false},
    {"app.identifier", true, false},
    {"app.name", true, false},
    {"app.version", true, false},
    {"app.framework_version", true, false},
    {"webview.set_zoom", true, false},
    {"process.restart", true, false},
    {"updater.check", true, false},
    {"updater.download", true, false},
    {"updater.install", true, false},
    {"updater.download_and_install", true, false},
}};

}  // namespace

Result<std::vector<framework::Scope>> check_permission(const std::string& command, const std::string& label,
                                                       bool local_page) {
    if (local_page) {
        for (const auto& g : kGrants) {
            if (g.command != command) continue;
            if ((label == "main" && g.main) || (label == "customer-display" && g.display)) {
                return std::vector<framework::Scope>{};
            }
        }
    }
    return err("Command " + command + " not allowed by ACL");
}

}  // namespace caisse
