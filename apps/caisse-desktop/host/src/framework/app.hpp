#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "config.hpp"
#include "framework/assets.hpp"
#include "framework/bridge.hpp"
#include "framework/command.hpp"
#include "framework/events.hpp"
#include "framework/message_gate.hpp"
#include "framework/result.hpp"
#include "framework/runtime.hpp"
#include "framework/window_host.hpp"
#include "framework/window_state.hpp"

namespace caisse::framework {

// The framework's asynchronous runtime, shared by every task of the process.
Runtime& shared_runtime();

enum class WindowEvent {
    resized,
    moved,
    close_requested,
    destroyed,
    focused,
    unfocused,
    scale_factor_changed,
    drag_drop,
    theme_changed,
    // The window's web view starts loading a new page (a load or a reload):
    // what the previous page held is gone.
    page_replaced,
};

class Application;

using WindowListener = std::function<void(Application&, const std::string& label, WindowEvent)>;
using SetupHook = std::function<Result<void>(Application&)>;
using CommandHandler = std::function<bool(CommandCall&)>;

struct WindowStateSettings {
    std::function<bool(const std::string&)> filter;
    unsigned flags = kStateAll;
    std::string file_name = ".window-state.json";
};

// What run() builds on the context thread: configuration and embedded files.
struct AppContext {
    HostConfig config;
    const EmbeddedAssetTable* assets = nullptr;
};

// The application builder: bridges, managed state, listeners, hooks.
class AppBuilder {
public:
    AppBuilder& bridge(std::unique_ptr<Bridge> b);
    template <class T>
    AppBuilder& manage(std::shared_ptr<T> state) {
        state_[std::type_index(typeid(T))] = std::move(state);
        return *this;
    }
    AppBuilder& on_window_event(WindowListener l);
    AppBuilder& setup(SetupHook hook);
    AppBuilder& invoke_handler(CommandHandler handler);
    AppBuilder& permissions(PermissionCheck check);
    AppBuilder& window_state(WindowStateSettings settings);

    // Fails when the window system cannot be opened.
    Result<std::unique_ptr<Application>> build(AppContext context);

private:
    friend class Application;
    std::vector<std::unique_ptr<Bridge>> bridges_;
    std::map<std::type_index, std::any> state_;
    std::vector<WindowListener> listeners_;
    SetupHook setup_;
    CommandHandler invoke_;
    PermissionCheck permissions_;
    std::optional<WindowStateSettings> window_state_;
};

class Application final : public WindowHost {
public:
    ~Application() override;

    // Runs the event loop on this (the main) thread until no window is left.
    // Exits the process with a fatal error when a configured window or the
    // setup hook fails.
    void run();

    template <class T>
    std::shared_ptr<T> state() const {
        auto it = state_.find(std::type_index(typeid(T)));
        if (it == state_.end()) return nullptr;
        return std::any_cast<std::shared_ptr<T>>(it->second);
    }

    const HostConfig& config() const { return context_.config; }
    const EmbeddedAssetTable& assets() const { return *context_.assets; }
    Runtime& runtime() { return shared_runtime(); }

    // Runs `f` on the main thread (from any thread), after everything handed
    // over before it.
    static void post_main(std::function<void()> f);
    // Sends a host event to a window label from any thread.
    void emit_to(const std::string& label, const std::string& event, const Json& payload);
    EmitToWindow event_emitter();

    // Re-executes the program with its own arguments; does not return.
    // `executable` defaults to the running one.
    [[noreturn]] void restart(const std::filesystem::path& executable = "/proc/self/exe");
    // The page-callable operations that are the framework's own.
    void handle_framework_call(const std::string& command, BridgeCall call);

    // WindowHost
    std::vector<std::string> window_labels() const override;
    bool has_window(const std::string& label) const override;
    Result<void> create_webview_window(const WebviewWindowOptions& options) override;
    Result<void> close_window(const std::string& label) override;
    Result<void> destroy_window(const std::string& label) override;
    Result<void> show_window(const std::string& label) override;
    Result<void> focus_window(const std::string& label) override;
    Result<void> set_position(const std::string& label, Point logical) override;
    Result<void> set_size(const std::string& label, Size logical) override;
    Result<void> set_zoom(const std::string& label, double zoom) override;
    Result<Json> window_facts(const std::string& label) const override;
    std::vector<MonitorInfo> monitors() const override;
    std::optional<MonitorInfo> current_monitor(const std::string& label) const override;
    std::optional<MonitorInfo> primary_monitor() const override;
    std::optional<Point> cursor_position() const override;
    void emit(const std::string& label, const std::string& event, const Json& payload) override;

    struct Impl;

private:
    friend class AppBuilder;
    Application(AppBuilder&& builder, AppContext context);

    AppContext context_;
    std::map<std::type_index, std::any> state_;
    std::unique_ptr<Impl> impl_;
};

// The folder for the application's configuration ($XDG_CONFIG_HOME/<identifier>).
std::filesystem::path app_config_dir(const std::string& identifier);
std::filesystem::path app_data_dir(const std::string& identifier);

// The per-run key the bridge script carries; fresh for every process.
const std::string& bridge_run_key();
// The scripts injected into the top frame of every local page before its own
// scripts: the page's side of the bridge, and the side that holds the key and
// posts to the host from the bridge's own script world.
std::string bridge_script();
std::string bridge_world_script(const std::string& key);
inline constexpr const char* kBridgeWorld = "caisse-bridge";

// Set once before build(): the command line, for restart().
void remember_command_line(int argc, char** argv);

}  // namespace caisse::framework
