/*
 * Sends one named call from the page to the body that answers it. A constant table maps a name to
 * a function of the dispatcher's own, an asynchronous task or an inline body;
 * Dispatcher::invoke_handler looks the name up, runs the body on the spot or spawns it on the
 * runtime, and passes the result to the call's responder.
 */
#include "dispatch.hpp"

#include <array>

namespace caisse {

std::atomic<bool> FRONTEND_READY{false};

namespace {

Result<Json> frontend_ready(const framework::CommandCall&) {
    // Repeating the call changes nothing: true is stored over true and the answer is null again.
    FRONTEND_READY.exchange(true, std::memory_order_seq_cst);
    return Json(nullptr);
}

using S = CommandServices;

// Entries point at members of CommandServices, not at bodies, so the table can be constant while a
// Dispatcher brings its own services. Names sharing an inline body are told apart by the call it
// receives. A count larger than the list would compile and leave entries with an empty name.
constexpr std::array<CommandEntry, 15> kCommands{{
    {"frontend_ready", nullptr, nullptr, frontend_ready},
    {"print_raw", &S::print_raw},
    {"list_system_printers", &S::list_system_printers},
    {"retry_update_now", &S::retry_update_now},
    {"lan_display_start", &S::lan_display_start},
    {"lan_display_stop", nullptr, &S::lan_display_inline},
    {"lan_display_status", nullptr, &S::lan_display_inline},
    {"lan_display_open_pairing", nullptr, &S::lan_display_inline},
    {"lan_display_close_pairing", nullptr, &S::lan_display_inline},
    {"lan_display_broadcast", nullptr, &S::lan_display_inline},
    {"generate_terminal_key", nullptr, &S::terminal_keys},
    {"has_terminal_key", nullptr, &S::terminal_keys},
    {"terminal_public_key", nullptr, &S::terminal_keys},
    {"delete_terminal_key", nullptr, &S::terminal_keys},
    {"sign_entry_hash", nullptr, &S::terminal_keys},
}};

void answer(const framework::CommandCall& call, Result<Json> result) {
    if (result) {
        call.respond.resolve(std::move(*result));
    } else {
        call.respond.reject(std::move(result).error());
    }
}

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

// The bounds are the lengths of print_raw (9) and lan_display_close_pairing (25). A new name
// outside them would not be found until they are widened.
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

    if (entry->own_body) {
        answer(call, entry->own_body(call));
        return true;
    }
    if (entry->task) {
        const CommandServices::Task& body = services_.*(entry->task);
        if (!body) {
            call.respond.reject(not_available_error(call.name));
            return true;
        }
        // The task can run after this function has returned, so the closure takes a copy of the
        // body and takes over the call; the caller's `call` is moved from afterwards.
        runtime_.spawn([body, call = std::move(call)]() -> framework::asio::awaitable<void> {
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
    // With one pointer set per entry, only inline commands get here. The body runs on the calling
    // thread and holds it until it returns.
    const CommandServices::Inline& body = services_.*(entry->inline_body);
    if (!body) {
        call.respond.reject(not_available_error(call.name));
        return true;
    }
    answer(call, body(call));
    return true;
}

}  // namespace caisse
