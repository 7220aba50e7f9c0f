#pragma once

#include <nlohmann/json.hpp>

namespace caisse {
using Json = nlohmann::json;
// For answers whose key order the page or a peer relies on.
using OrderedJson = nlohmann::ordered_json;
}  // namespace caisse
