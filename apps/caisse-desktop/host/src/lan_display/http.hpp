#pragma once

#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/json.hpp"
#include "lan_display/assets.hpp"
#include "lan_display/context.hpp"
#include "lan_display/hub.hpp"

namespace caisse::lan_display {

inline constexpr std::size_t send_body_limit = 16384;
inline constexpr std::size_t pair_body_limit = 256;
// Display messages are shallow; a body nested deeper is refused unread.
inline constexpr std::size_t max_message_depth = 32;

struct HeaderText {
    enum class Kind { absent, text, invalid };
    Kind kind = Kind::absent;
    std::string_view value;
};

// Absent, one readable value, or invalid (repeated, or a byte outside tab and 32..126).
HeaderText header_text(const http::fields& headers, std::string_view name);
// The raw value of the first "name=" part; no decoding of any kind.
std::optional<std::string_view> query_param(std::optional<std::string_view> query, char letter);
bool is_valid_client_id(std::string_view id);
bool is_accepted_display_message(std::string_view body);
// A literal IPv4 address, "localhost" or a bracketed IPv6 address, with an optional port.
bool is_accepted_host(std::string_view host);
// Absent is accepted by the caller; present it must be "http://" + the host.
bool is_accepted_origin(std::string_view origin, std::string_view host);
bool is_dotted_ipv4(std::string_view text);

Answer status_response(http::status s);
Answer json_response(const OrderedJson& value);
void apply_security_headers(http::fields& headers);
void add_security_headers(Answer& answer);

// A request body, or the status that refuses it (413, 408, 400).
using BodyResult = std::variant<std::string, http::status>;

// How the router reads a body from its connection: at most `limit` bytes
// within `timeout`.
class BodyReader {
public:
    virtual ~BodyReader() = default;
    virtual boost::asio::awaitable<BodyResult> read(std::size_t limit, std::chrono::milliseconds timeout) = 0;
};

boost::asio::awaitable<BodyResult> read_limited_body(const http::request_header<>& head, std::size_t limit,
                                                     const LanHub& hub, BodyReader& reader);

// The chunks of one display's event stream, in order. Ends the registration
// when it goes, however the stream ended.
class DisplayEventStream {
public:
    struct End {};
    struct NotYet {
        SteadyTime wake_at;
    };
    using Next = std::variant<Frame, End, NotYet>;

    DisplayEventStream(std::shared_ptr<LanHub> hub, Registration reg, SteadyTime opened,
                       std::chrono::milliseconds ping_interval);
    DisplayEventStream(const DisplayEventStream&) = delete;
    DisplayEventStream& operator=(const DisplayEventStream&) = delete;
    ~DisplayEventStream();

    Next next_chunk(SteadyTime now);
    FrameReceiver& frames() { return reg_.frames; }
    const std::string& client_id() const { return reg_.id; }

    static const Frame& retry_chunk();
    static const Frame& ping_chunk();

private:
    std::shared_ptr<LanHub> hub_;
    Registration reg_;
    bool first_pending_ = true;
    SteadyTime next_ping_;
    std::chrono::milliseconds ping_interval_;
};

// An accepted /events request; dropping it unregisters the display.
struct EventStreamStart {
    std::unique_ptr<DisplayEventStream> stream;
};
using RouteOutcome = std::variant<Answer, EventStreamStart>;

std::variant<Answer, EventStreamStart> open_event_stream(std::optional<std::string_view> query,
                                                         const LanServerContext& ctx, LanConnection& conn);

// The router. Every answer it makes carries the security headers; an event
// stream's head gets them from the stream writer.
boost::asio::awaitable<RouteOutcome> route_request(const http::request_header<>& head, BodyReader& body,
                                                   const LanServerContext& ctx, LanConnection& conn);

}  // namespace caisse::lan_display
