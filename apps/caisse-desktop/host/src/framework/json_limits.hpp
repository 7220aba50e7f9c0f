#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "framework/json.hpp"

namespace caisse {

// Bounds for JSON that arrives from outside the process (a release host, a
// tablet, a page). nlohmann's copies and destructors recurse once per level,
// so a body nested a few thousand levels deep can exhaust the stack long
// after parsing succeeded.
struct JsonLimits {
    std::size_t max_bytes = 1u << 20;
    std::size_t max_depth = 64;
};

// Nesting depth of the arrays and objects in `text` (strings skipped), stopping
// early once `stop_above` is passed. Malformed text is the parser's to refuse.
std::size_t json_nesting_depth(std::string_view text, std::size_t stop_above);

// The parsed value, or nullopt when `text` is not JSON, is larger than
// `limits.max_bytes` or nests deeper than `limits.max_depth`.
std::optional<Json> parse_json_bounded(std::string_view text, JsonLimits limits = {});

}  // namespace caisse
