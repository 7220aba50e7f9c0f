#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "framework/app_config.hpp"
#include "framework/assets.hpp"
#include "framework/bridge.hpp"
#include "framework/bridge_script.hpp"
#include "framework/command.hpp"
#include "framework/events.hpp"
#include "framework/message_gate.hpp"
#include "framework/result.hpp"
#include "framework/runtime.hpp"
#include "framework/window_event.hpp"
#include "framework/window_host.hpp"
#include "framework/window_state.hpp"
#include "framework/xdg_dirs.hpp"

namespace caisse::framework {

// The framework's asynchronous runtime, shared by every task of the process.
Runtime& shared_runtime();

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
    AppConfig config;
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

class Application final {
public:
    ~Application();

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

    const AppConfig& config() const { return context_.config; }
    const AppIdentity& identity() const { return context_.config.identity; }
    const EmbeddedAssetTable& assets() const { return *context_.assets; }
    Runtime& runtime() { return shared_runtime(); }
    // The windows: GTK windows, each filled by one web view.
    WindowHost& windows() { return *windows_; }

    // Runs `f` on the main thread (from any thread), after everything handed
    // over before it.
    static void post_main(std::function<void()> f);
    // Sends a host event to a window label from any thread.
    void emit_to(const std::string& label, const std::string& event, const Json& payload);
    EmitToWindow event_emitter();

    // Re-executes the program with its own arguments; does not return.
    // `executable` defaults to the running one.
    [[noreturn]] void restart(const std::filesystem::path& executable = "/proc/self/exe");

    struct Impl;

private:
    friend class AppBuilder;
    Application(AppBuilder&& builder, AppContext context);

    AppContext context_;
    std::map<std::type_index, std::any> state_;
    std::unique_ptr<Impl> impl_;
    WindowHost* windows_ = nullptr;  // owned by impl_
};

// Set once before build(): the command line, for restart().
void remember_command_line(int argc, char** argv);

}  // namespace caisse::framework
