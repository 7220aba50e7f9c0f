#pragma once

#include <string>
#include <vector>

#include "framework/bridge.hpp"
#include "framework/result.hpp"

namespace caisse {

// The window permission table: may the page of window `label` call the
// bridge operation `command` ("<bridge>.<operation>")? Answers the scopes to
// hand the bridge, or "Command <name> not allowed by ACL".
Result<std::vector<framework::Scope>> check_permission(const std::string& command, const std::string& label,
                                                       bool local_page);

}  // namespace caisse
