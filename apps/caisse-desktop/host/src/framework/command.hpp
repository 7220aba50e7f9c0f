#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/json.hpp"

namespace caisse::framework {

// How a command call is answered. Exactly one of resolve/reject is called,
// once, from any thread; the framework hands the answer to the page on the
// main thread.
class Responder {
public:
    using Resolve = std::function<void(Json)>;
    using Reject = std::function<void(std::string)>;

    Responder(Resolve resolve, Reject reject)
        : state_(std::make_shared<State>(State{std::move(resolve), std::move(reject), false})) {}

    void resolve(Json value) const;
    void reject(std::string error) const;

private:
    struct State {
        Resolve resolve;
        Reject reject;
        bool answered;
    };
    std::shared_ptr<State> state_;
};

// One call of a command from a page. The window label is taken by the host
// from the web view that sent the call, never from the page.
struct CommandCall {
    std::string name;
    Json args;
    std::string window_label;
    Responder respond;
};

}  // namespace caisse::framework
