#include "lib.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "boot_watchdog.hpp"
#include "bridges/app_info.hpp"
#include "bridges/events.hpp"
#include "bridges/fs.hpp"
#include "bridges/http.hpp"
#include "bridges/opener.hpp"
#include "bridges/os_info.hpp"
#include "bridges/paths.hpp"
#include "bridges/process.hpp"
#include "bridges/resources.hpp"
#include "bridges/shell.hpp"
#include "bridges/sql.hpp"
#include "bridges/window.hpp"
#include "commands/printer.hpp"
#include "config.hpp"
#include "dispatch.hpp"
#include "framework/csp.hpp"
#include "framework/log.hpp"
#include "lan_display/mod.hpp"
#include "permissions.hpp"
#include "terminal_keys/commands.hpp"
#include "terminal_keys/credential_store.hpp"
#include "updater/bridge.hpp"
#include "updater/force_update.hpp"
#include "updater/install.hpp"
#include "updater/settings.hpp"

namespace caisse {

bool is_main_window(const std::string& label) { return label == "main"; }

void on_main_window_destroyed(framework::Application& app, const std::string& label, framework::WindowEvent event) {
    if (event != framework::WindowEvent::destroyed || !is_main_window(label)) return;
    if (auto lan = app.state<lan_display::LanDisplay>()) lan_display::stop_lan_server(*lan);
    for (const auto& other : app.window_labels()) {
        if (!is_main_window(other)) (void)app.destroy_window(other);  // a failure leaves the others to go
    }
}

namespace {

// The running application, for the few callbacks that outlive their builder
// (restart, host events from the runtime's threads). Set once in run().
framework::Application* running_app = nullptr;
updater::ForceUpdateDeps* force_update_deps = nullptr;

}  // namespace

Result<void> spawn_boot_watchdog_hook(framework::Application& app) {
    if (force_update_deps) spawn_boot_watchdog(app.runtime(), *force_update_deps, FRONTEND_READY);
    return {};
}

namespace {

[[noreturn]] void fatal(const std::string& message) {
    log_line("caisse", message);
    std::abort();
}

// Builds the context on a thread of its own with an 8 MiB stack, and waits.
framework::AppContext build_context_on_thread() {
    struct Job {
        std::optional<framework::AppContext> context;
        std::string error;
    } job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            auto* j = static_cast<Job*>(p);
            auto config = build_host_config();
            if (!config) {
                j->error = config.error();
                return nullptr;
            }
            j->context = framework::AppContext{std::move(*config), &framework::embedded_assets()};
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    pthread_join(thread, nullptr);
    if (!job.context) {
        log_line("caisse", "the generated context failed during creation: " + job.error);
        std::exit(101);
    }
    return std::move(*job.context);
}

// What the commands work with; lives as long as the process.
struct Services {
    std::unique_ptr<terminal_keys::CredentialStore> credentials = terminal_keys::make_secret_service_store();
    terminal_keys::TerminalKeyStore keys{*credentials};
    updater::LinuxInstallerLauncher installer;
    std::unique_ptr<printer::PrintQueues> print_queues = printer::make_system_print_queues();
};

void emit_from_anywhere(const std::string& label, const std::string& event, const Json& payload) {
    if (running_app) running_app->emit_to(label, event, payload);
}

[[noreturn]] void restart_from(const std::filesystem::path& executable) {
    if (running_app) running_app->restart(executable);
    std::_Exit(1);
}

// The page's restart, after its own install or none: the file that installs
// replace, resolved at start. Once an update is in place /proc/self/exe names
// the old, deleted file, and the till would come back on the old version.
[[noreturn]] void restart_installed() {
    const std::filesystem::path& installed =
        force_update_deps ? force_update_deps->executable : std::filesystem::path{};
    restart_from(installed.empty() ? std::filesystem::path("/proc/self/exe") : installed);
}

}  // namespace

void run() {
    // WebKitGTK's DMA-BUF renderer gives blank windows under Xvfb, in
    // containers and on some GPUs; an explicit setting wins.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);

    // Kept for the whole process: the watchdog thread and tasks may outlive run().
    static Services* services = new Services();
    framework::Runtime& runtime = framework::shared_runtime();
    framework::AppBuilder builder;

    // Bridges, in registration order.
    builder.bridge(std::make_unique<bridges::OsInfoBridge>());
    builder.bridge(std::make_unique<bridges::ShellBridge>());
    builder.bridge(std::make_unique<bridges::FsBridge>(runtime));
    builder.bridge(std::make_unique<bridges::OpenerBridge>());
    builder.bridge(std::make_unique<bridges::HttpBridge>(runtime));
    builder.bridge(std::make_unique<bridges::SqlBridge>(
        runtime, [] { return framework::app_data_dir(running_app->config().identifier); }));
    auto updater_bridge = std::make_unique<updater::UpdaterBridge>(
        runtime, updater::configured_updater_settings(std::string(kHostVersion)), emit_from_anywhere,
        services->installer, restart_from);
    force_update_deps = &updater_bridge->force_update_deps();
    builder.bridge(std::move(updater_bridge));
    builder.bridge(std::make_unique<bridges::ProcessBridge>(restart_installed));
    // The framework's own bridges: paths, application information, windows,
    // web views, the event channel, resource handles.
    builder.bridge(std::make_unique<bridges::PathBridge>([] { return running_app->config().identifier; }));
    builder.bridge(std::make_unique<bridges::AppBridge>([] {
        const auto& c = running_app->config();
        return bridges::AppInfo{c.product_name, c.version_text, c.identifier};
    }));
    builder.bridge(std::make_unique<bridges::WindowBridge>());
    builder.bridge(std::make_unique<bridges::WebviewBridge>());
    builder.bridge(std::make_unique<bridges::EventBridge>());
    builder.bridge(std::make_unique<bridges::ResourcesBridge>());
    builder.window_state({is_main_window, framework::kStateAll, ".window-state.json"});

    // The LAN display state, kept by the framework for the process's life.
    auto lan = std::shared_ptr<lan_display::LanDisplay>(
        new lan_display::LanDisplay(lan_display::LanDeps{runtime, emit_from_anywhere, framework::embedded_assets(),
                                                         framework::apply_content_security_policy}),
        [](lan_display::LanDisplay*) {});  // never destroyed: its tasks may run until the process exits
    builder.manage(lan);

    builder.on_window_event(on_main_window_destroyed);
    builder.on_window_event(bridges::forward_window_events);
    // Handles (files, requests) die with the page that opened them.
    builder.on_window_event([](framework::Application&, const std::string& label, framework::WindowEvent e) {
        if (e == framework::WindowEvent::page_replaced || e == framework::WindowEvent::destroyed) {
            bridges::shared_resources()->forget(label);
        }
    });
    builder.setup(spawn_boot_watchdog_hook);
    builder.permissions(check_permission);

    CommandServices commands;
    commands.terminal_keys = [](const framework::CommandCall& call) {
        return terminal_keys::run_terminal_key_command(call.name, call.args, services->keys);
    };
    commands.print_raw = [&runtime](const framework::CommandCall& call) {
        return printer::print_raw_command(runtime, *services->print_queues, call);
    };
    commands.list_system_printers = [&runtime](const framework::CommandCall& call) {
        return printer::list_system_printers_command(runtime, *services->print_queues, call);
    };
    commands.lan_display_start = [lan](const framework::CommandCall& call) {
        return lan_display::lan_display_start(*lan, call.window_label, call.args);
    };
    commands.lan_display_inline = [lan](const framework::CommandCall& call) {
        return lan_display::run_inline_lan_command(*lan, call.name, call.window_label, call.args);
    };
    commands.retry_update_now = [](const framework::CommandCall&) -> framework::asio::awaitable<Result<Json>> {
        Result<bool> r = co_await updater::force_update(*force_update_deps);
        if (!r) co_return err(std::move(r).error());
        co_return Json(*r);
    };
    auto dispatcher = std::make_shared<Dispatcher>(runtime, std::move(commands));
    builder.invoke_handler([dispatcher](framework::CommandCall& call) { return dispatcher->invoke_handler(call); });

    framework::AppContext context = build_context_on_thread();
    auto app = builder.build(std::move(context));
    if (!app) fatal("the application could not run: " + app.error());
    running_app = app->get();
    (*app)->run();
    // The last window is gone. Transfers still running give up; a job that
    // does not end in time must not keep a till without windows alive.
    if (!runtime.shutdown(std::chrono::milliseconds(1500))) {
        log_line("caisse", "a background job did not end in time; exiting without it");
        std::_Exit(0);
    }
}

}  // namespace caisse
