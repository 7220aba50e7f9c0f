/*
 * Lets the first answer to a command through and drops later ones: both methods claim the shared
 * flag under one mutex, then run the callback with the mutex released.
 */
#include "framework/command.hpp"

#include <atomic>
#include <mutex>

namespace caisse::framework {

namespace {
std::mutex answer_mutex;
}

void Responder::resolve(Json value) const {
    {
        std::lock_guard lock(answer_mutex);
        if (state_->answered) return;
        state_->answered = true;
    }
    state_->resolve(std::move(value));
}

void Responder::reject(std::string error) const {
    {
        std::lock_guard lock(answer_mutex);
        if (state_->answered) return;
        state_->answered = true;
    }
    state_->reject(std::move(error));
}

}  // namespace caisse::framework
