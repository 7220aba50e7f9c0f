/*
 * Turns a message from a page into a decision about where its call goes. The sender is judged
 * before its text is parsed, and the command name then picks the route: without a dot it is
 * native, with one it needs a grant and a known bridge. Each stage can end in a refusal, and
 * route_message runs them in that order.
 */
#include "framework/message_gate.hpp"

#include <sodium.h>

#include "framework/json_limits.hpp"

namespace caisse::framework {

namespace {

constexpr const char* kRefused = "bridge call refused";

// sodium_memcmp takes the same time wherever the bytes differ, so timing does not reveal a
// matching prefix. It reads a.size() bytes from both sides, which is why the sizes must agree
// first.
bool same_key(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::optional<Refusal> judge_sender(const BridgeMessage& message, std::string_view run_key) {
    // An empty run_key refuses every sender, so a missing key can never match an empty one.
    if (!message.local_page || !message.key || run_key.empty() || !same_key(*message.key, run_key))
        return Refusal{kRefused};
    return std::nullopt;
}

Result<ParsedCall> parse_call(std::string_view text) {
    // Print jobs carry their bytes as one number per byte: several times the
    // job's size in text, but shallow.
    auto msg = parse_json_bounded(text, JsonLimits{.max_bytes = kLargestCall, .max_depth = 128});
    if (!msg) return err(std::string(kRefused));
    return call_from_json(std::move(*msg));
}

Result<ParsedCall> call_from_json(Json msg) {
    if (!msg.is_object()) return err(std::string(kRefused));
    auto cmd = msg.find("cmd");
    if (cmd == msg.end() || !cmd->is_string()) return err(std::string(kRefused));
    ParsedCall out{std::move(cmd->get_ref<std::string&>()), Json::object()};
    // Absent args stay an empty object; present ones are handed on as they are.
    if (auto args = msg.find("args"); args != msg.end()) out.args = std::move(*args);
    return out;
}

Route route_call(ParsedCall call, const std::string& label, bool local_page, const PermissionCheck& permissions,
                 const std::function<bool(std::string_view)>& has_bridge) {
    const auto dot = call.command.find('.');
    if (dot == std::string::npos) return NativeRoute{std::move(call.command), std::move(call.args)};
    if (!permissions) return Refusal{"Command " + call.command + " not allowed by ACL"};
    // Permission is settled before the bridge lookup, so a caller without a grant is not told
    // whether the bridge exists.
    auto scopes = permissions(call.command, label, local_page);
    if (!scopes) return Refusal{scopes.error()};
    // Only the first dot splits: "a.b.c" gives bridge "a" and operation "b.c".
    std::string bridge = call.command.substr(0, dot);
    std::string operation = call.command.substr(dot + 1);
    if (!has_bridge || !has_bridge(bridge)) return Refusal{"unknown operation " + call.command};
    return BridgeRoute{std::move(bridge), std::move(operation), std::move(call.args), std::move(*scopes)};
}

Route route_message(const BridgeMessage& message, std::string_view run_key, const std::string& label,
                    const PermissionCheck& permissions, const std::function<bool(std::string_view)>& has_bridge) {
    if (auto refusal = judge_sender(message, run_key)) return *refusal;
    auto call = parse_call(message.call);
    if (!call) return Refusal{call.error()};
    return route_call(std::move(*call), label, message.local_page, permissions, has_bridge);
}

}  // namespace caisse::framework
