#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/bridge.hpp"
#include "framework/json.hpp"
#include "framework/result.hpp"
#include "framework/runtime.hpp"

namespace caisse::bridges {

// Standard base64: bytes travel between page and host as text, far smaller
// than a JSON array of numbers.
std::string base64_encode(const std::uint8_t* data, std::size_t size);
inline std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
    return base64_encode(bytes.data(), bytes.size());
}
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// "<bridge>.<operation>", for argument errors.
inline std::string command_name(std::string_view bridge, const framework::BridgeCall& call) {
    return std::string(bridge) + "." + call.operation;
}

// A bridge's operations by name; each reads its arguments, runs and answers.
template <class Call>
using OperationTable = std::map<std::string_view, std::function<void(Call&)>, std::less<>>;

// Runs the call's operation, or answers that the bridge has none by that name.
template <class Call>
void run_operation(const OperationTable<Call>& table, std::string_view bridge, const std::string& operation, Call& call,
                   const framework::Responder& respond) {
    auto it = table.find(operation);
    if (it == table.end()) return respond.reject("unknown operation " + std::string(bridge) + "." + operation);
    it->second(call);
}

// Runs `job` (returning Result<Json>) on the runtime's blocking pool and
// answers the page with its result.
template <class F>
void answer_on_pool(framework::Runtime& runtime, framework::Responder respond, F job) {
    auto task = [](framework::Runtime& rt, framework::Responder r, F j) -> framework::asio::awaitable<void> {
        try {
            Result<Json> out = co_await rt.run_blocking(std::move(j));
            if (out) {
                r.resolve(std::move(*out));
            } else {
                r.reject(std::move(out).error());
            }
        } catch (const std::exception& e) {
            r.reject(std::string("internal error: ") + e.what());
        }
    };
    auto started = task(runtime, std::move(respond), std::move(job));
    runtime.spawn(std::move(started));
}

}  // namespace caisse::bridges
