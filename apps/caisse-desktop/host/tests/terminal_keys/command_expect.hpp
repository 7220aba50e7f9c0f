#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "terminal_keys/commands.hpp"

namespace caisse::terminal_keys::testing {

// Runs a command that must succeed; its answer (null JSON after a failure).
inline Json expect_ok(TerminalKeyStore& keys, std::string_view command, const Json& args) {
    auto r = run_terminal_key_command(command, args, keys);
    if (!r.ok()) ADD_FAILURE() << command << " failed: " << r.error();
    return r.ok() ? *r : Json();
}

// Runs a command that must fail; its error text (empty after a success).
inline std::string expect_failure(TerminalKeyStore& keys, std::string_view command, const Json& args) {
    auto r = run_terminal_key_command(command, args, keys);
    if (r.ok()) {
        ADD_FAILURE() << command << " succeeded with " << r->dump();
        return {};
    }
    return r.error();
}

}  // namespace caisse::terminal_keys::testing
