/*
 * Refuses JSON that is too large or too deeply nested before a value tree is built from it. The
 * byte count is compared first, then a character scan counts open brackets outside strings, and
 * only text that passes both reaches the parser.
 */
#include "framework/json_limits.hpp"

namespace caisse {

bool JsonDepthScan::feed(std::string_view part, std::size_t max) {
    for (char c : part) {
        if (in_string_) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string.
            if (escaped_)
                escaped_ = false;
            else if (c == '\\')
                escaped_ = true;
            else if (c == '"')
                in_string_ = false;
            continue;
        }
        switch (c) {
            case '"':
                in_string_ = true;
                break;
            case '[':
            case '{':
                // With max 2, "[[[" records a deepest_ of 3 before returning false, so the caller
                // sees 3 > 2.
                if (++depth_ > deepest_) deepest_ = depth_;
                if (depth_ > max) return false;
                break;
            case ']':
            case '}':
                // An unmatched closer must not wrap the unsigned depth around.
                if (depth_ > 0) --depth_;
                break;
            default:
                break;
        }
    }
    return true;
}

std::size_t json_nesting_depth(std::string_view text, std::size_t stop_above) {
    JsonDepthScan scan;
    scan.feed(text, stop_above);
    return scan.deepest();
}

std::optional<Json> parse_json_bounded(std::string_view text, JsonLimits limits) {
    if (text.size() > limits.max_bytes) return std::nullopt;
    if (json_nesting_depth(text, limits.max_depth) > limits.max_depth) return std::nullopt;
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace caisse
