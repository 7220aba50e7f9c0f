#pragma once

#include <string_view>

#include "framework/json.hpp"
#include "framework/result.hpp"
#include "terminal_keys/terminal_key_store.hpp"

namespace caisse::terminal_keys {

// True for exactly the five terminal-key command names (whole, case-sensitive).
bool is_terminal_key_command(std::string_view command);

// Runs one terminal-key command on its JSON arguments: decodes them (the
// bridge's argument error for the first bad key; the store is then not
// touched), runs the body and gives the answer or the error text. `command`
// must be one of the five names (a programming error otherwise).
Result<Json> run_terminal_key_command(std::string_view command, const Json& args, TerminalKeyStore& keys);

}  // namespace caisse::terminal_keys
