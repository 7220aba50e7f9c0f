#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/bridge.hpp"
#include "framework/json.hpp"
#include "framework/result.hpp"

namespace caisse::framework {

// Decides whether a window may call a bridge operation ("<bridge>.<op>"):
// the scopes to hand the bridge, or the refusal text.
using PermissionCheck =
    std::function<Result<std::vector<Scope>>(const std::string& command, const std::string& label, bool local_page)>;

// What the host knows of one bridge message. Messages reach the host only
// from the top frame of a view: the handler lives in a script world of its
// own that only the top frame's bridge script runs in.
struct BridgeMessage {
    bool local_page = false;  // the sending view shows a page the host served
    std::optional<std::string> key;
    std::string_view call;  // JSON text: {"cmd": name, "args": object}
};

struct ParsedCall {
    std::string command;
    Json args;
};

struct Refusal {
    std::string error;
};
// One of the host's own commands (a name without a dot).
struct NativeRoute {
    std::string command;
    Json args;
};
struct BridgeRoute {
    std::string bridge;
    std::string operation;
    Json args;
    std::vector<Scope> scopes;
};
using Route = std::variant<Refusal, NativeRoute, BridgeRoute>;

// The call text above this size is parsed off the main thread. The bridge
// script sends a longer call in parts of at most `kCallPart` characters, each
// once the host took the one before, so calls sent meanwhile are heard
// between them.
inline constexpr std::size_t kParseOffMainAbove = 256 * 1024;
inline constexpr std::size_t kCallPart = 512 * 1024;
inline constexpr std::size_t kLargestCall = std::size_t{256} << 20;

// The refusal for a message from a page the host did not serve, or without
// this run's key; nullopt when the sender may be heard.
std::optional<Refusal> judge_sender(const BridgeMessage& message, std::string_view run_key);

// The call's command and arguments, read once from the text.
Result<ParsedCall> parse_call(std::string_view text);
// The same from the parsed message.
Result<ParsedCall> call_from_json(Json message);

// Where an admitted call goes: a native command, a bridge (with the scopes
// its grant gives), or a refusal.
Route route_call(ParsedCall call, const std::string& label, bool local_page, const PermissionCheck& permissions,
                 const std::function<bool(std::string_view bridge)>& has_bridge);

// The three steps in a row, as the main thread takes a small message.
Route route_message(const BridgeMessage& message, std::string_view run_key, const std::string& label,
                    const PermissionCheck& permissions, const std::function<bool(std::string_view)>& has_bridge);

}  // namespace caisse::framework
