#pragma once

#include <future>
#include <memory>
#include <string>
#include <utility>

#include "framework/command.hpp"
#include "framework/json.hpp"

namespace caisse::test_support {

// What a call was answered: its value, or its error text as a JSON string.
struct PageAnswer {
    bool ok = false;
    Json value;

    std::string error() const { return !ok && value.is_string() ? value.get<std::string>() : std::string(); }
};

// A responder to hand a call under test, and the answer it receives.
struct AnswerCapture {
    AnswerCapture() : AnswerCapture(std::make_shared<std::promise<PageAnswer>>()) {}

    framework::Responder respond;
    std::future<PageAnswer> future;

private:
    explicit AnswerCapture(const std::shared_ptr<std::promise<PageAnswer>>& promise)
        : respond(
              [promise](Json v) {
                  promise->set_value({true, std::move(v)});
              },
              [promise](std::string e) {
                  promise->set_value({false, Json(std::move(e))});
              }),
          future(promise->get_future()) {}
};

}  // namespace caisse::test_support
