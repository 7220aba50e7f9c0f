#pragma once

#include <functional>
#include <string>

#include "framework/json.hpp"

namespace caisse::framework {

// Sends a host event to the window with this label; callable from any thread.
// A label with no open window drops the event.
using EmitToWindow = std::function<void(const std::string& label, const std::string& event, const Json& payload)>;

}  // namespace caisse::framework
