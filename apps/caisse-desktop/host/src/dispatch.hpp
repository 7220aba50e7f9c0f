#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "framework/command.hpp"
#include "framework/json.hpp"
#include "framework/result.hpp"
#include "framework/runtime.hpp"

namespace caisse {

// Set by `frontend_ready`, never cleared; read by the boot watchdog.
extern std::atomic<bool> FRONTEND_READY;

// The bodies behind the commands, wired by the host at start-up. A body left
// empty answers that the command is not available in this build.
struct CommandServices {
    using Task = std::function<framework::asio::awaitable<Result<Json>>(const framework::CommandCall&)>;
    using Inline = std::function<Result<Json>(const framework::CommandCall&)>;
    Task print_raw;
    Task list_system_printers;
    Task retry_update_now;
    Task lan_display_start;
    Inline lan_display_inline;  // the five inline lan_display_ commands
    Inline terminal_keys;       // the five terminal-key commands
};

// One host command and its body: a task (run on the runtime) or an inline
// body of CommandServices, or one of the dispatcher's own. Exactly one is set.
struct CommandEntry {
    std::string_view name;
    CommandServices::Task CommandServices::*task = nullptr;
    CommandServices::Inline CommandServices::*inline_body = nullptr;
    Result<Json> (*own_body)(const framework::CommandCall&) = nullptr;
};

// The host's own commands, in table order.
std::span<const CommandEntry> command_table();
const CommandEntry* find_command(std::string_view name);

class Dispatcher {
public:
    Dispatcher(framework::Runtime& runtime, CommandServices services)
        : runtime_(runtime), services_(std::move(services)) {}

    // Answers one call of a host command and returns true, or returns false
    // without answering when the name is not one of the host's commands.
    bool invoke_handler(framework::CommandCall& call);

private:
    framework::Runtime& runtime_;
    CommandServices services_;
};

std::string not_available_error(std::string_view command);

}  // namespace caisse
