/*
 * Takes a parsed request head through a fixed series of checks and turns it into an answer or an
 * event stream. route_request wraps route_inner, which tests the connection's place, the target's
 * form, host, origin, path and method before a route runs. The /send and /pair routes read a body
 * through read_limited_body and hand the result to the hub. The /events route registers with the
 * hub, and DisplayEventStream then gives out that registration's queued frames, with pings in
 * quiet times, until the queue ends.
 */
#include "lan_display/http.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstring>

#include <nlohmann/json.hpp>

#include "framework/json_limits.hpp"
#include "lan_display/pairing.hpp"

namespace caisse::lan_display {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// The lead byte gives the number n of continuation bytes, and each of those adds six bits to cp.
// For E2 82 AC, n is 2 and cp goes from 0x02 to 0x82 to 0x20AC. C0 80 decodes to 0, which is below
// 0x80 and so refused as overlong.
bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    while (i < s.size()) {
        unsigned char c = p[i];
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            // The length test comes before the byte is read, so a sequence cut off at the end of
            // the text is refused without reading past it.
            if (i + k >= s.size() || (p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

// Port part after the host: empty, or ":" and 1 to 5 digits up to 65535.
bool is_accepted_port_part(std::string_view rest) {
    if (rest.empty()) return true;
    if (rest.front() != ':') return false;
    auto digits = rest.substr(1);
    // Five digits give at most 99999, so v cannot overflow. A lone ":" is refused, and so is
    // ":65536".
    if (digits.empty() || digits.size() > 5) return false;
    std::uint32_t v = 0;
    for (char c : digits) {
        if (!is_ascii_digit(c)) return false;
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return v <= 65535;
}

bool is_ipv6_literal(std::string_view text) {
    if (text.empty() || text.size() > 45) return false;
    // inet_pton wants a terminated C string and a view has no terminator. The buffer starts zeroed
    // and is one byte longer than the 45 characters accepted, so a zero always follows the copy.
    std::array<char, 46> buf{};
    std::memcpy(buf.data(), text.data(), text.size());
    in6_addr addr{};
    return ::inet_pton(AF_INET6, buf.data(), &addr) == 1;
}

// Both views point into the request's target and are valid only as long as the request head is.
struct Target {
    std::string_view path;
    std::optional<std::string_view> query;
    bool origin_form = true;
};

// A target carries a scheme or an authority ("http://x/p", "host:port") when a
// ":" comes before its first "/" or "?". Anything else, "ping" or "*"
// included, is a path, and the path rule refuses it.
bool names_scheme_or_authority(std::string_view target) {
    if (target.empty() || target.front() == '/') return false;
    auto colon = target.find(':');
    return colon != std::string_view::npos && colon < target.find_first_of("/?");
}

Target split_target(std::string_view target) {
    Target t;
    std::string_view path_and_query = target;
    if (names_scheme_or_authority(target)) {
        // Absolute or authority form: the path is what follows the authority.
        t.origin_form = false;
        auto scheme = target.find("://");
        if (scheme == std::string_view::npos) {
            path_and_query = {};
        } else {
            auto slash = target.find('/', scheme + 3);
            path_and_query = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
        }
    }
    auto q = path_and_query.find('?');
    if (q == std::string_view::npos) {
        t.path = path_and_query;
    } else {
        t.path = path_and_query.substr(0, q);
        // "/ping?" gives an empty query, which differs from having no query at all.
        t.query = path_and_query.substr(q + 1);
    }
    return t;
}

Answer method_not_allowed() {
    Answer a = status_response(http::status::method_not_allowed);
    a.set(http::field::allow, "GET, POST");
    return a;
}

// Parses an unsigned decimal with an optional "+"; saturates instead of wrapping.
std::optional<std::uint64_t> parse_declared_length(std::string_view v) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : v) {
        if (!is_ascii_digit(c)) return std::nullopt;
        auto d = static_cast<std::uint64_t>(c - '0');
        if (n > (UINT64_MAX - d) / 10) return UINT64_MAX;
        n = n * 10 + d;
    }
    return n;
}

Answer ping_route(std::optional<std::string_view> query, LanHub& hub) {
    auto k = query_param(query, 'k');
    if (!k) return status_response(http::status::unauthorized);
    return status_response(hub.key_matches(*k) ? http::status::no_content : http::status::unauthorized);
}

bool display_key_ok(const http::request_header<>& head, LanHub& hub) {
    auto key = header_text(head, "x-display-key");
    return key.kind == HeaderText::Kind::text && hub.key_matches(key.value);
}

// The key and the client id are checked before the body is read, so a request without a valid key
// is refused without waiting for its content. The hub gets the message text as it arrived, not a
// rebuilt form of the parsed JSON.
boost::asio::awaitable<Answer> send_route(const http::request_header<>& head, BodyReader& reader, LanHub& hub) {
    if (!display_key_ok(head, hub)) co_return status_response(http::status::unauthorized);
    auto client = header_text(head, "x-display-client");
    if (client.kind != HeaderText::Kind::text || !is_valid_client_id(client.value))
        co_return status_response(http::status::bad_request);
    std::string client_id(client.value);
    auto body = co_await read_limited_body(head, send_body_limit, hub, reader);
    if (auto* s = std::get_if<http::status>(&body)) co_return status_response(*s);
    auto& text = std::get<std::string>(body);
    if (!is_accepted_display_message(text) || !is_valid_utf8(text))
        co_return status_response(http::status::bad_request);
    // The key may have changed while the body was arriving.
    if (!display_key_ok(head, hub)) co_return status_response(http::status::unauthorized);
    // A 204 means that notify reported success; otherwise the display gets 503 and can tell that
    // its message was not passed on.
    bool emitted = hub.notify(ToTillEvent{std::move(client_id), std::move(text)});
    co_return status_response(emitted ? http::status::no_content : http::status::service_unavailable);
}

boost::asio::awaitable<Answer> pair_route(const http::request_header<>& head, BodyReader& reader, LanHub& hub) {
    auto body = co_await read_limited_body(head, pair_body_limit, hub, reader);
    // Every failure on this route answers 403, including a body that is too large, so the status
    // does not tell the caller which step failed.
    if (std::holds_alternative<http::status>(body)) co_return status_response(http::status::forbidden);
    std::string code;
    auto json = parse_json_bounded(std::get<std::string>(body), {pair_body_limit, max_message_depth});
    if (json && json->is_object()) {
        auto it = json->find("code");
        if (it != json->end() && it->is_string()) code = it->get<std::string>();
    }
    // A body that is not an object with a string "code" does not return early; try_pair is still
    // called, with the empty code, and its result decides the answer.
    auto key = hub.try_pair(code);
    if (!key) co_return status_response(http::status::forbidden);
    OrderedJson answer = OrderedJson::object();
    answer["secret"] = std::move(*key);
    co_return json_response(answer);
}

}  // namespace

// The lookup ignores the case of the name. A header sent twice is invalid rather than resolved to
// one of its values, so no caller has to choose between them. Bytes above 126 are refused, which
// is stricter than is_valid_header_value. The returned view points into the headers and must not
// outlive them.
HeaderText header_text(const http::fields& headers, std::string_view name) {
    auto range = headers.equal_range(boost::beast::string_view(name.data(), name.size()));
    if (range.first == range.second) return {};
    auto second = range.first;
    if (++second != range.second) return {HeaderText::Kind::invalid, {}};
    auto v = range.first->value();
    std::string_view value(v.data(), v.size());
    for (unsigned char c : value)
        if (c != '\t' && (c < 32 || c > 126)) return {HeaderText::Kind::invalid, {}};
    return {HeaderText::Kind::text, value};
}

// Finds the first parameter whose name is exactly the given letter. In "k=ab&c=x", a search for
// 'c' passes over "k=ab" and returns "x". The value is returned as sent, with no percent-decoding,
// and "c=" gives an empty value, not a missing one.
std::optional<std::string_view> query_param(std::optional<std::string_view> query, char letter) {
    if (!query) return std::nullopt;
    std::string_view rest = *query;
    for (;;) {
        auto amp = rest.find('&');
        std::string_view part = rest.substr(0, amp);
        auto eq = part.find('=');
        // An "=" at index 1 proves that the name has one character, so part[0] and substr(2) are
        // in range even when the value is empty.
        if (eq == 1 && part[0] == letter) return part.substr(2);
        if (amp == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(amp + 1);
    }
}

bool is_valid_client_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_ascii_digit(c) || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// The version must be an unsigned integer in the JSON, so 1 passes while 1.0, -1 and "1" do not.
// The type must match a name in the list exactly, case included; a new kind of message from the
// display needs an entry here or /send answers 400.
bool is_accepted_display_message(std::string_view body) {
    static constexpr std::string_view upstream[] = {
        "hello",
        "presence",
        "bye",
        "receipt-active",
        "receipt-choice",
        "receipt-email",
        "self-entry-draft",
        "self-entry-submit",
        "self-entry-cancel",
        "self-entry-active",
        "signature-submit",
        "signature-cancel",
        "signature-active",
    };
    auto json = parse_json_bounded(body, {send_body_limit, max_message_depth});
    if (!json || !json->is_object()) return false;
    auto v = json->find("v");
    if (v == json->end() || !v->is_number_unsigned() || v->get<std::uint64_t>() != 1) return false;
    auto type = json->find("type");
    if (type == json->end() || !type->is_string()) return false;
    const auto& t = type->get_ref<const std::string&>();
    for (auto name : upstream)
        if (t == name) return true;
    return false;
}

bool is_dotted_ipv4(std::string_view text) {
    if (text.empty() || text.size() > 15) return false;
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t start = i;
        unsigned value = 0;
        while (i < text.size() && is_ascii_digit(text[i])) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            ++i;
            // Stopping at the fourth digit keeps value small, so it cannot overflow.
            if (i - start > 3) return false;
        }
        std::size_t len = i - start;
        if (len == 0 || value > 255 || (len > 1 && text[start] == '0')) return false;
        ++parts;
        if (i == text.size()) break;
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
    return parts == 4;
}

// Only address literals and "localhost" pass; a request made under any other host name is refused
// even if that name resolves to this machine. "[::1]:80" splits into "::1" and ":80". An IPv6
// address without brackets fails, since the text before its first colon is neither IPv4 nor
// "localhost".
bool is_accepted_host(std::string_view host) {
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        return is_ipv6_literal(host.substr(1, close - 1)) && is_accepted_port_part(host.substr(close + 1));
    }
    auto colon = host.find(':');
    std::string_view name = host.substr(0, colon);
    std::string_view rest = colon == std::string_view::npos ? std::string_view{} : host.substr(colon);
    if (!is_dotted_ipv4(name) && !iequals(name, "localhost")) return false;
    return is_accepted_port_part(rest);
}

bool is_accepted_origin(std::string_view origin, std::string_view host) {
    constexpr std::string_view scheme = "http://";
    if (origin.size() < scheme.size() || origin.substr(0, scheme.size()) != scheme) return false;
    return iequals(origin.substr(scheme.size()), host);
}

// The 11 is Beast's number for HTTP/1.1.
Answer status_response(http::status s) { return Answer{s, 11}; }

Answer json_response(const OrderedJson& value) {
    Answer a{http::status::ok, 11};
    a.set(http::field::content_type, "application/json");
    a.body() = value.dump();
    return a;
}

void apply_security_headers(http::fields& h) {
    h.set("referrer-policy", "no-referrer");
    h.set("x-content-type-options", "nosniff");
    h.set("x-frame-options", "DENY");
    // A cache rule that is already present is kept, so the file route's own choice survives and
    // other answers fall back to no-store.
    if (h.find(http::field::cache_control) == h.end()) h.set(http::field::cache_control, "no-store");
}

void add_security_headers(Answer& answer) { apply_security_headers(answer.base()); }

// A declared length over the limit is refused before any of the body is read. A missing or
// unreadable length is no error here, because the reader is given the same limit and applies it to
// what arrives.
boost::asio::awaitable<BodyResult> read_limited_body(const http::request_header<>& head, std::size_t limit,
                                                     const LanHub& hub, BodyReader& reader) {
    auto declared = head.find(http::field::content_length);
    if (declared != head.end()) {
        auto v = declared->value();
        std::string_view text(v.data(), v.size());
        bool visible = true;
        for (unsigned char c : text)
            if (c < 33 || c > 126) visible = false;
        if (visible) {
            auto n = parse_declared_length(text);
            if (n && *n > limit) co_return http::status::payload_too_large;
        }
    }
    co_return co_await reader.read(limit, hub.limits().header_timeout);
}

std::variant<Answer, EventStreamStart> open_event_stream(std::optional<std::string_view> query,
                                                         const LanServerContext& ctx, LanConnection& conn) {
    auto k = query_param(query, 'k');
    if (!k) return status_response(http::status::unauthorized);
    std::optional<std::string> id;
    // A missing or malformed client id does not refuse the stream; it opens without an id.
    if (auto c = query_param(query, 'c'); c && is_valid_client_id(*c)) id.emplace(*c);
    // The key is judged inside open_stream together with the registration, and a refusal leaves
    // the connection's mark and its place as they were.
    auto opened = ctx.hub->open_stream(*k, std::move(id));
    if (auto* refusal = std::get_if<StreamRefusal>(&opened)) {
        return status_response(*refusal == StreamRefusal::bad_key ? http::status::unauthorized
                                                                  : http::status::service_unavailable);
    }
    // From here the connection has no deadline and holds no connection place.
    conn.mark_event_stream();
    conn.release_slot();
    // The stream takes over the registration and shares ownership of the hub, which its destructor
    // still needs.
    auto stream =
        std::make_unique<DisplayEventStream>(ctx.hub, std::move(std::get<Registration>(opened)),
                                             std::chrono::steady_clock::now(), ctx.hub->limits().ping_interval);
    return EventStreamStart{std::move(stream)};
}

namespace {
// The checks run from the connection to the route, and the first that fails decides the status.
// The path, the query and the header values are views into head, so head must stay alive until
// this coroutine finishes.
boost::asio::awaitable<RouteOutcome> route_inner(const http::request_header<>& head, BodyReader& body,
                                                 const LanServerContext& ctx, LanConnection& conn) {
    auto raw_target = head.target();
    auto target = split_target(std::string_view(raw_target.data(), raw_target.size()));
    const bool is_get = head.method() == http::verb::get;
    const bool is_post = head.method() == http::verb::post;

    // An overflow connection exists only to open an event stream, so this comes before every other
    // check and any other request on it gets 503, even a malformed one.
    if (conn.overflow() && !(is_get && target.path == "/events"))
        co_return status_response(http::status::service_unavailable);
    if (!target.origin_form) co_return status_response(http::status::bad_request);

    auto host = header_text(head, "host");
    if (host.kind != HeaderText::Kind::text) co_return status_response(http::status::bad_request);
    if (!is_accepted_host(host.value)) co_return status_response(http::status::forbidden);

    auto origin = header_text(head, "origin");
    if (origin.kind == HeaderText::Kind::invalid) co_return status_response(http::status::forbidden);
    if (origin.kind == HeaderText::Kind::text && !is_accepted_origin(origin.value, host.value))
        co_return status_response(http::status::forbidden);

    if (!is_valid_request_path(target.path)) co_return status_response(http::status::not_found);
    // Methods other than GET and POST, HEAD included, end here, so below this line a request that
    // is not a GET is a POST.
    if (!is_get && !is_post) co_return method_not_allowed();

    const auto& path = target.path;
    auto& hub = *ctx.hub;
    if (path == "/") {
        if (!is_get) co_return method_not_allowed();
        Answer a = status_response(http::status::found);
        a.set(http::field::location, "/ecran");
        co_return a;
    }
    if (path == "/ecran") {
        if (!is_get) co_return method_not_allowed();
        // The page goes through the same allow-list as other files, so /ecran answers 503 without
        // a list and 404 if the page is not on it.
        co_return serve_display_asset(display_page_path, std::nullopt, *ctx.assets);
    }
    if (path == "/ping") {
        if (!is_get) co_return method_not_allowed();
        co_return ping_route(target.query, hub);
    }
    if (path == "/events") {
        if (!is_get) co_return method_not_allowed();
        auto opened = open_event_stream(target.query, ctx, conn);
        if (auto* a = std::get_if<Answer>(&opened)) co_return std::move(*a);
        co_return std::move(std::get<EventStreamStart>(opened));
    }
    if (path == "/send") {
        if (!is_post) co_return method_not_allowed();
        co_return co_await send_route(head, body, hub);
    }
    if (path == "/pair") {
        if (!is_post) co_return method_not_allowed();
        co_return co_await pair_route(head, body, hub);
    }
    if (is_post) co_return status_response(http::status::not_found);
    co_return serve_display_asset(path, target.query, *ctx.assets);
}
}  // namespace

// Every plain answer gets the security headers here, whichever check or route made it, so routes
// need not set them. The start of an event stream is passed on untouched.
boost::asio::awaitable<RouteOutcome> route_request(const http::request_header<>& head, BodyReader& body,
                                                   const LanServerContext& ctx, LanConnection& conn) {
    auto outcome = co_await route_inner(head, body, ctx, conn);
    if (auto* a = std::get_if<Answer>(&outcome)) add_security_headers(*a);
    co_return outcome;
}

// ---- event stream ----

const Frame& DisplayEventStream::retry_chunk() {
    static const Frame f = std::make_shared<const std::string>("retry: 2000\n\n");
    return f;
}

// A line that starts with a colon is a comment in the event stream format, so it keeps traffic
// flowing without raising an event on the page.
const Frame& DisplayEventStream::ping_chunk() {
    static const Frame f = std::make_shared<const std::string>(": ping\n\n");
    return f;
}

DisplayEventStream::DisplayEventStream(std::shared_ptr<LanHub> hub, Registration reg, SteadyTime opened,
                                       std::chrono::milliseconds ping_interval)
    : hub_(std::move(hub)), reg_(std::move(reg)), next_ping_(opened + ping_interval), ping_interval_(ping_interval) {}

DisplayEventStream::~DisplayEventStream() {
    // An entry already replaced or dropped is left alone: removal goes by serial.
    hub_->unregister_client(reg_.serial);
}

// The order sets the priority: the retry line once, then queued frames, then the end, then a ping.
// Frames are taken before the end is tested, so what was queued when the sender closed is still
// written. NotYet carries the time of the next ping, when the caller should ask again if no frame
// wakes it sooner.
DisplayEventStream::Next DisplayEventStream::next_chunk(SteadyTime now) {
    if (first_pending_) {
        first_pending_ = false;
        return retry_chunk();
    }
    if (auto f = reg_.frames.try_take()) return std::move(*f);
    if (reg_.frames.finished()) return End{};
    if (now >= next_ping_) {
        // A late tick restarts the period instead of causing a burst.
        if (now - next_ping_ > std::chrono::milliseconds(5))
            next_ping_ = now + ping_interval_;
        else
            next_ping_ += ping_interval_;
        return ping_chunk();
    }
    return NotYet{next_ping_};
}

}  // namespace caisse::lan_display
