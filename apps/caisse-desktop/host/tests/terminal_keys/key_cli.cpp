// Runs one terminal-key command in a process of its own, against the Secret
// Service: lets the tests check that keys outlive the process that made them.
//
//   terminal_keys_cli COMMAND ARGS_JSON
//
// Prints "ok <answer JSON>" or "error <text>"; exit status 0, 1, or 2 on misuse.
#include <iostream>

#include "terminal_keys/commands.hpp"

int main(int argc, char** argv) {
    using namespace caisse::terminal_keys;
    if (argc != 3 || !is_terminal_key_command(argv[1])) {
        std::cerr << "usage: terminal_keys_cli COMMAND ARGS_JSON\n";
        return 2;
    }
    const auto args = caisse::Json::parse(argv[2], nullptr, false);
    if (args.is_discarded()) {
        std::cerr << "terminal_keys_cli: ARGS_JSON is not JSON\n";
        return 2;
    }
    auto store = make_secret_service_store();
    TerminalKeyStore keys(*store);
    const auto answer = run_terminal_key_command(argv[1], args, keys);
    if (!answer) {
        std::cout << "error " << answer.error() << "\n";
        return 1;
    }
    std::cout << "ok " << answer->dump() << "\n";
    return 0;
}
