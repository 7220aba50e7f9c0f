#include "lib.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bridges/os_info.hpp"
#include "bridges/process.hpp"
#include "config.hpp"
#include "dispatch.hpp"
#include "framework/log.hpp"
#include "permissions.hpp"
#include "terminal_keys/commands.hpp"
#include "terminal_keys/credential_store.hpp"

namespace caisse {

bool is_main_window(const std::string& label) { return label == "main"; }

void on_main_window_destroyed(framework::Application& app, const std::string& label, framework::WindowEvent event) {
    if (event != framework::WindowEvent::destroyed || !is_main_window(label)) return;
    for (const auto& other : app.window_labels()) {
        if (!is_main_window(other)) (void)app.destroy_window(other);  // a failure leaves the others to go
    }
}

Result<void> spawn_boot_watchdog_hook(framework::Application&) { return {}; }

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

struct Services {
    std::unique_ptr<terminal_keys::CredentialStore> credentials = terminal_keys::make_secret_service_store();
    terminal_keys::TerminalKeyStore keys{*credentials};
};

}  // namespace

void run() {
    // WebKitGTK's DMA-BUF renderer gives blank windows under Xvfb, in
    // containers and on some GPUs; an explicit setting wins.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);

    auto services = std::make_shared<Services>();
    framework::AppBuilder builder;
    framework::Application* app_ptr = nullptr;

    // Bridges, in registration order.
    builder.bridge(std::make_unique<bridges::OsInfoBridge>());
    // shell, file system, opener, HTTP, SQL, updater: their slots follow here.
    builder.bridge(std::make_unique<bridges::ProcessBridge>([&app_ptr] { app_ptr->restart(); }));
    builder.window_state({is_main_window, framework::kStateAll, ".window-state.json"});

    builder.on_window_event(on_main_window_destroyed);
    builder.setup(spawn_boot_watchdog_hook);
    builder.permissions(check_permission);

    CommandServices commands;
    commands.terminal_keys = [services](const framework::CommandCall& call) {
        return terminal_keys::run_terminal_key_command(call.name, call.args, services->keys);
    };
    auto dispatcher = std::make_shared<Dispatcher>(framework::shared_runtime(), std::move(commands));
    builder.invoke_handler([dispatcher](framework::CommandCall& call) { return dispatcher->invoke_handler(call); });

    framework::AppContext context = build_context_on_thread();
    auto app = builder.build(std::move(context));
    if (!app) fatal("the application could not run: " + app.error());
    app_ptr = app->get();
    (*app)->run();
}

}  // namespace caisse
