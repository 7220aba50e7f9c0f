/*
 * Looks a command name up in one table, decodes its JSON arguments, calls the matching store
 * method and wraps the outcome as JSON. The name check and the runner share that lookup, so a name
 * the check accepts is never rejected as unknown by the runner. Bad arguments and store failures
 * come back as error results, while exceptions mark programming errors.
 */
#include "terminal_keys/commands.hpp"

#include <array>
#include <stdexcept>
#include <string>

#include "framework/args.hpp"

namespace caisse::terminal_keys {

namespace {

enum class Command { generate, has, public_key, remove, sign };

struct Entry {
    std::string_view name;
    Command command;
};

constexpr std::array<Entry, 5> commands{{
    {"generate_terminal_key", Command::generate},
    {"has_terminal_key", Command::has},
    {"terminal_public_key", Command::public_key},
    {"delete_terminal_key", Command::remove},
    {"sign_entry_hash", Command::sign},
}};

// The pointer refers to the static table, so it stays valid; null means no exact match.
const Entry* find(std::string_view name) {
    for (const Entry& e : commands)
        if (e.name == name) return &e;
    return nullptr;
}

Result<Json> to_json(Result<std::string> r) {
    if (!r) return err(std::move(r).error());
    return Json(std::move(r).value());
}

// Success carries no value here, so the answer is JSON null.
Result<Json> to_json(const Result<void>& r) {
    if (!r) return err(r.error());
    return Json(nullptr);
}

}  // namespace

bool is_terminal_key_command(std::string_view command) { return find(command) != nullptr; }

Result<Json> run_terminal_key_command(std::string_view command, const Json& args, TerminalKeyStore& keys) {
    const Entry* entry = find(command);
    if (!entry) throw std::invalid_argument("not a terminal-key command: " + std::string(command));

    // Arguments in table order: terminalId first, then entryHashHex.
    const framework::ArgReader reader(command, args);
    auto terminal_id = reader.string("terminalId");
    if (!terminal_id) return err(std::move(terminal_id).error());

    switch (entry->command) {
        case Command::generate:
            return to_json(keys.generate(*terminal_id));
        case Command::has:
            return Json(keys.has_key(*terminal_id));
        case Command::public_key:
            return to_json(keys.public_key(*terminal_id));
        case Command::remove:
            return to_json(keys.remove(*terminal_id));
        case Command::sign: {
            // Read only for signing, so the other commands ignore this key; a bad value returns
            // before the store is called.
            auto hash = reader.string("entryHashHex");
            if (!hash) return err(std::move(hash).error());
            return to_json(keys.sign(*terminal_id, *hash));
        }
    }
    // Reached only when an enumerator has no case above.
    throw std::logic_error("unhandled terminal-key command");
}

}  // namespace caisse::terminal_keys
