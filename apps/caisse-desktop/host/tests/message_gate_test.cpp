/*
 * Checks how a message from a page is turned into a refusal, a native command or a bridge
 * operation. Each test builds a BridgeMessage, passes it to route_message with the expected key, a
 * window label, a small permission table and a bridge lookup, and compares the route as text from
 * describe. The last test calls the parser directly with a large call.
 */
#include "framework/message_gate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace caisse::framework {
namespace {

const std::string kKey(64, 'a');

// Grants "fs.exists" to main only, with one scope; "tray.new" is granted but
// no bridge serves it.
Result<std::vector<Scope>> table(const std::string& command, const std::string& label, bool local) {
    if (local && label == "main" && (command == "fs.exists" || command == "tray.new"))
        return std::vector<Scope>{Scope{{Json{{"path", "$DOWNLOAD/**"}}}, {}}};
    // This text comes back to the page unchanged behind describe's "refused: " prefix, as the
    // expected strings below show.
    return err("Command " + command + " not allowed by ACL");
}

bool registered(std::string_view bridge) { return bridge == "fs"; }

// Flattens every kind of route to one line, so a single string comparison checks both the kind and
// its contents. Scopes appear only as a count.
std::string describe(const Route& route) {
    if (auto* r = std::get_if<Refusal>(&route)) return "refused: " + r->error;
    if (auto* n = std::get_if<NativeRoute>(&route)) return "native " + n->command + " " + n->args.dump();
    const auto& b = std::get<BridgeRoute>(route);
    return "bridge " + b.bridge + " " + b.operation + " " + b.args.dump() + " scopes " +
           std::to_string(b.scopes.size());
}

TEST(MessageGate, RoutesOnlyKeyedCallsFromTheHostsPages) {
    struct Case {
        const char* what;
        bool local;
        std::optional<std::string> key;
        std::string call;
        std::string label;
        std::string expected;
    };
    // The first nine cases expect this same text, so a caller cannot tell a bad key from a foreign
    // page or a malformed call. The wrong key has the right length and the short one has 63
    // characters, which covers content and length separately. has_terminal_key passes from
    // customer-display although the table would refuse it, so native commands do not depend on the
    // table. tray.new passes the table and then fails because registered knows only "fs".
    const std::string refused = "refused: bridge call refused";
    const Case cases[] = {
        {"no key", true, std::nullopt, R"({"cmd":"frontend_ready"})", "main", refused},
        {"empty key", true, "", R"({"cmd":"frontend_ready"})", "main", refused},
        {"wrong key", true, std::string(64, 'b'), R"({"cmd":"frontend_ready"})", "main", refused},
        {"key one short", true, kKey.substr(1), R"({"cmd":"frontend_ready"})", "main", refused},
        {"foreign page", false, kKey, R"({"cmd":"frontend_ready"})", "main", refused},
        {"not JSON", true, kKey, R"({"cmd":)", "main", refused},
        {"no command", true, kKey, R"({"args":{}})", "main", refused},
        {"command not text", true, kKey, R"({"cmd":7})", "main", refused},
        {"too deep", true, kKey, R"({"cmd":"x","args":)" + std::string(200, '[') + std::string(200, ']') + "}", "main",
         refused},
        {"native, no arguments", true, kKey, R"({"cmd":"frontend_ready"})", "main", "native frontend_ready {}"},
        {"native, any window", true, kKey, R"({"cmd":"has_terminal_key","args":{"terminalId":"t"}})",
         "customer-display", R"(native has_terminal_key {"terminalId":"t"})"},
        {"granted operation", true, kKey, R"({"cmd":"fs.exists","args":{"path":"/p"}})", "main",
         R"(bridge fs exists {"path":"/p"} scopes 1)"},
        {"operation refused to the window", true, kKey, R"({"cmd":"fs.exists","args":{}})", "customer-display",
         "refused: Command fs.exists not allowed by ACL"},
        {"operation nobody grants", true, kKey, R"({"cmd":"fs.read_file"})", "main",
         "refused: Command fs.read_file not allowed by ACL"},
        {"granted but no such bridge", true, kKey, R"({"cmd":"tray.new"})", "main",
         "refused: unknown operation tray.new"},
    };
    for (const auto& c : cases) {
        BridgeMessage m{c.local, c.key, c.call};
        EXPECT_EQ(describe(route_message(m, kKey, c.label, table, registered)), c.expected) << c.what;
    }
}

TEST(MessageGate, WithoutAPermissionTableNoOperationPasses) {
    // The page and key are valid here, so the null table alone causes the refusal, with the same
    // text a table would give.
    BridgeMessage m{true, kKey, R"({"cmd":"fs.exists"})"};
    EXPECT_EQ(describe(route_message(m, kKey, "main", nullptr, registered)),
              "refused: Command fs.exists not allowed by ACL");
}

// A print job's call: one number per byte, read in one pass.
TEST(MessageGate, LargeCallKeepsEveryValue) {
    std::string call = R"({"cmd":"print_raw","args":{"target":{"kind":"network"},"bytes":[)";
    // The last number gets no comma, since a trailing one would make the JSON invalid.
    for (int i = 0; i < 300000; ++i) call += std::to_string(i % 256) + (i + 1 < 300000 ? "," : "");
    call += "]}}";
    auto parsed = parse_call(call);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->command, "print_raw");
    const Json& bytes = parsed->args["bytes"];
    ASSERT_EQ(bytes.size(), 300000u);
    // 299999 % 256 is 223, so a lost or shifted value near the end would show.
    EXPECT_EQ(bytes[299999], 299999 % 256);
}

}  // namespace
}  // namespace caisse::framework
