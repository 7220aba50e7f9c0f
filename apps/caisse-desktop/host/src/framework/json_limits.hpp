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

// The nesting depth of JSON text read in parts (strings skipped), so that a
// stream can be refused before it is parsed deeper than it may be.
class JsonDepthScan {
public:
    // Reads the next part; false, and the scan stops, once the depth passes `max`.
    bool feed(std::string_view part, std::size_t max);
    std::size_t deepest() const { return deepest_; }

private:
    std::size_t depth_ = 0;
    std::size_t deepest_ = 0;
    bool in_string_ = false;
    bool escaped_ = false;
};

// Nesting depth of the arrays and objects in `text` (strings skipped), stopping
// early once `stop_above` is passed. Malformed text is the parser's to refuse.
std::size_t json_nesting_depth(std::string_view text, std::size_t stop_above);

// The parsed value, or nullopt when `text` is not JSON, is larger than
// `limits.max_bytes` or nests deeper than `limits.max_depth`.
std::optional<Json> parse_json_bounded(std::string_view text, JsonLimits limits = {});

}  // namespace caisse
