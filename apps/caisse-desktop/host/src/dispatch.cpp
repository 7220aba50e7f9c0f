#include "dispatch.hpp"

#include <array>

namespace caisse {

std::atomic<bool> FRONTEND_READY{false};

namespace {

using enum CommandKind;

constexpr std::array<CommandEntry, 15> kCommands{{
    {"frontend_ready", inline_body},
    {"print_raw", task},
    {"list_system_printers", task},
    {"retry_update_now", task},
    {"lan_display_start", task},
    {"lan_display_stop", inline_body},
    {"lan_display_status", inline_body},
    {"lan_display_open_pairing", inline_body},
    {"lan_display_close_pairing", inline_body},
    {"lan_display_broadcast", inline_body},
    {"generate_terminal_key", inline_body},
    {"has_terminal_key", inline_body},
    {"terminal_public_key", inline_body},
    {"delete_terminal_key", inline_body},
    {"sign_entry_hash", inline_body},
}};

void answer(const framework::CommandCall& call, Result<Json> result) {
    if (result) {
        call.respond.resolve(std::move(*result));
    } else {
        call.respond.reject(std::move(result).error());
    }
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

const CommandEntry* find_command(std::string_view name) {
    // Names are 9 to 25 bytes; anything else cannot match.
    if (name.size() < 9 || name.size() > 25) return nullptr;
    for (const auto& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

std::string not_available_error(std::string_view command) {
    return std::string(command) + " is not available in this build";
}

bool Dispatcher::invoke_handler(framework::CommandCall& call) {
    const CommandEntry* entry = find_command(call.name);
    if (!entry) return false;

    if (entry->kind == task) {
        const CommandServices::Task* body = nullptr;
        if (call.name == "print_raw")
            body = &services_.print_raw;
        else if (call.name == "list_system_printers")
            body = &services_.list_system_printers;
        else if (call.name == "retry_update_now")
            body = &services_.retry_update_now;
        else if (call.name == "lan_display_start")
            body = &services_.lan_display_start;
        if (!body || !*body) {
            call.respond.reject(not_available_error(call.name));
            return true;
        }
        runtime_.spawn([body = *body, call = std::move(call)]() -> framework::asio::awaitable<void> {
            Result<Json> r = err(std::string("internal error"));
            try {
                r = co_await body(call);
            } catch (const std::exception& e) {
                r = err(std::string("internal error: ") + e.what());
            }
            answer(call, std::move(r));
        });
        return true;
    }

    if (call.name == "frontend_ready") {
        FRONTEND_READY.exchange(true, std::memory_order_seq_cst);
        call.respond.resolve(nullptr);
        return true;
    }
    const CommandServices::Inline& body =
        starts_with(call.name, "lan_display_") ? services_.lan_display_inline : services_.terminal_keys;
    if (!body) {
        call.respond.reject(not_available_error(call.name));
        return true;
    }
    answer(call, body(call));
    return true;
}

}  // namespace caisse
