#include "permissions.hpp"

#include <optional>
#include <string_view>

namespace caisse {

namespace {

// Windows a grant applies to, by capability.
enum Windows : unsigned {
    kMain = 1,     // capability main-window: label "main"
    kDisplay = 2,  // capability customer-display-window: label "customer-display"
    kBoth = kMain | kDisplay,
};

// Capabilities hold exact labels: no case folding, no patterns.
std::optional<Windows> capability_of(const std::string& label) {
    if (label == "main") return kMain;
    if (label == "customer-display") return kDisplay;
    return std::nullopt;
}

enum class ScopeId { none, downloads, http };

struct Grant {
    std::string_view command;
    unsigned windows;
    ScopeId scope = ScopeId::none;
};

framework::Scope scope_of(ScopeId id) {
    switch (id) {
        case ScopeId::downloads:
            return {{Json{{"path", "$DOWNLOAD"}}, Json{{"path", "$DOWNLOAD/**"}}}, {}};
        case ScopeId::http:
            return {{Json{{"url", "https://*"}}, Json{{"url", "http://localhost:9000"}}}, {}};
        case ScopeId::none:
            break;
    }
    return {};
}

// Scopes that apply to every operation of a bridge.
std::optional<framework::Scope> global_scope(std::string_view bridge) {
    if (bridge == "fs") return scope_of(ScopeId::downloads);
    if (bridge == "opener") {
        return framework::Scope{
            {Json{{"url", "mailto:*"}}, Json{{"url", "tel:*"}}, Json{{"url", "http://*"}}, Json{{"url", "https://*"}}},
            {}};
    }
    return std::nullopt;
}

// Every grant is for pages the host served itself. Operations nobody calls
// and this host does not have (images, menus, tray, developer tools) are
// left out.
constexpr Grant kGrants[] = {
    // event channel
    {"event.emit_to", kBoth},
    {"event.listen", kBoth},
    {"event.unlisten", kBoth},
    {"event.emit", kMain},
    // operating-system facts (not the host name)
    {"os.arch", kBoth},
    {"os.exe_extension", kBoth},
    {"os.family", kBoth},
    {"os.locale", kBoth},
    {"os.type", kBoth},
    {"os.platform", kBoth},
    {"os.version", kBoth},
    // application information
    {"app.bundle_type", kMain},
    {"app.identifier", kMain},
    {"app.name", kMain},
    {"app.version", kMain},
    {"app.framework_version", kMain},
    {"app.supports_multiple_windows", kMain},
    // windows: queries
    {"window.get_all_windows", kMain},
    {"window.available_monitors", kMain},
    {"window.current_monitor", kMain},
    {"window.primary_monitor", kMain},
    {"window.monitor_from_point", kMain},
    {"window.cursor_position", kMain},
    {"window.inner_position", kMain},
    {"window.outer_position", kMain},
    {"window.inner_size", kMain},
    {"window.outer_size", kMain},
    {"window.scale_factor", kMain},
    {"window.theme", kMain},
    {"window.title", kMain},
    {"window.is_always_on_top", kMain},
    {"window.is_closable", kMain},
    {"window.is_decorated", kMain},
    {"window.is_enabled", kMain},
    {"window.is_focused", kMain},
    {"window.is_fullscreen", kMain},
    {"window.is_maximizable", kMain},
    {"window.is_maximized", kMain},
    {"window.is_minimizable", kMain},
    {"window.is_minimized", kMain},
    {"window.is_resizable", kMain},
    {"window.is_visible", kMain},
    {"window.activity_name", kMain},
    {"window.scene_identifier", kMain},
    // windows: the six setters
    {"window.close", kMain},
    {"window.destroy", kMain},
    {"window.set_focus", kMain},
    {"window.set_position", kMain},
    {"window.set_size", kMain},
    {"window.show", kMain},
    // web views
    {"webview.create", kMain},
    {"webview.get_all", kMain},
    {"webview.position", kMain},
    {"webview.size", kMain},
    {"webview.set_zoom", kMain},
    // file system, confined by the bridge's global scope
    {"fs.exists", kMain},
    {"fs.open", kMain},
    {"fs.write", kMain},
    {"fs.write_file", kMain},
    // HTTP
    {"http.fetch", kMain, ScopeId::http},
    {"http.send", kMain, ScopeId::http},
    {"http.read_body", kMain, ScopeId::http},
    {"http.cancel", kMain, ScopeId::http},
    {"http.cancel_body", kMain, ScopeId::http},
    // opener; revealing is confined to the Downloads folder like opening
    {"opener.open_path", kMain, ScopeId::downloads},
    {"opener.open_url", kMain},
    {"opener.reveal_item_in_dir", kMain, ScopeId::downloads},
    // paths
    {"path.basename", kMain},
    {"path.dirname", kMain},
    {"path.extname", kMain},
    {"path.is_absolute", kMain},
    {"path.join", kMain},
    {"path.normalize", kMain},
    {"path.resolve", kMain},
    {"path.resolve_directory", kMain},
    // process, shell, SQL, updater
    {"process.restart", kMain},
    {"shell.open", kMain},
    {"sql.load", kMain},
    {"sql.execute", kMain},
    {"sql.select", kMain},
    {"sql.close", kMain},
    {"updater.check", kMain},
    {"updater.download", kMain},
    {"updater.install", kMain},
    {"updater.download_and_install", kMain},
    // resource handles (open files, responses)
    {"resources.close", kMain},
};

}  // namespace

Result<std::vector<framework::Scope>> check_permission(const std::string& command, const std::string& label,
                                                       bool local_page) {
    const auto refusal = [&] { return err("Command " + command + " not allowed by ACL"); };
    const auto windows = capability_of(label);
    if (!local_page || !windows) return refusal();
    for (const auto& g : kGrants) {
        if (g.command != command || (g.windows & *windows) == 0) continue;
        std::vector<framework::Scope> scopes;
        if (g.scope != ScopeId::none) scopes.push_back(scope_of(g.scope));
        if (auto global = global_scope(command.substr(0, command.find('.')))) scopes.push_back(std::move(*global));
        return scopes;
    }
    return refusal();
}

}  // namespace caisse
