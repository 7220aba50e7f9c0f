#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.hpp"

namespace caisse::updater {

struct HttpHeader {
    std::string name;
    std::string value;
};

// Case-insensitive lookup; the first header of that name, or nullptr.
const std::string* find_header(const std::vector<HttpHeader>& headers, std::string_view name);

// Slower than `bytes_per_second` for `time` on end, a transfer is given up
// whatever its overall limit: a host that crawls frees the update slot within
// about that time.
struct LowSpeedLimit {
    long bytes_per_second = 1024;
    std::chrono::seconds time{60};
};

struct HttpRequest {
    std::string url;
    std::vector<HttpHeader> headers;
    // A longer body fails the call; 0 for no limit.
    std::uint64_t max_body_bytes = 0;
    // For the whole call, redirects included; 0 for no limit.
    std::chrono::milliseconds time_limit{0};
    // Once the final head is in: a limit from its announced length (none when
    // absent), counted from the start of the call and checked as data arrives.
    std::function<std::chrono::milliseconds(std::optional<std::uint64_t> length)> time_limit_for_length;
    LowSpeedLimit low_speed;
};

// Status line and headers of the final response (after redirects).
struct HttpResponseHead {
    long status = 0;
    // As the server wrote it; empty for HTTP/2 and later, which carry none.
    std::string reason;
    std::vector<HttpHeader> headers;
};

struct HttpResponse {
    HttpResponseHead head;
    std::vector<std::uint8_t> body;
};

struct HttpHandlers {
    // Called once with the final head, before the first body chunk (or at the
    // end for an empty body). Returning false stops the transfer: the body is
    // neither read nor collected, and the head is still answered.
    std::function<bool(const HttpResponseHead&)> on_head;
    // Called for every body chunk as it arrives; the body is collected too.
    std::function<void(std::span<const std::uint8_t>)> on_chunk;
};

// The standard reason phrase of a status code, or "<unknown status code>".
std::string_view canonical_reason(long status);

// A Content-Length value as a byte count: decimal digits only, between
// optional blanks. Anything else (other characters, bytes outside visible
// ASCII and tab, an overflow) counts as no length.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

// One blocking GET through libcurl with the system certificate store,
// following redirects. Fails only when no response came (the text says why);
// any status is a response. Run it on the runtime's blocking pool.
Result<HttpResponse> http_get(const HttpRequest& request, const HttpHandlers& handlers = {});

}  // namespace caisse::updater
