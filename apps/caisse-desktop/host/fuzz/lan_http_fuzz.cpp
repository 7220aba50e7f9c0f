// libFuzzer target: raw bytes through the request head parser (Beast, with
// the server's limits) and the LAN display router. The first input byte
// picks the connection kind; the rest is what a tablet would send.
//
// Beyond memory errors it checks the router's promises: every answer it
// makes carries the security headers and one of the statuses it may give.

#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "lan_display/assets.hpp"
#include "lan_display/http.hpp"
#include "lan_display/hub.hpp"
#include "support/memory_assets.hpp"

namespace ld = caisse::lan_display;
namespace http = boost::beast::http;

namespace {

// /index.html is stored but left out of the list in /display-assets.json, so a request can name a
// file that exists without being listed.
caisse::testing::MemoryAssets display_files() {
    return {
        {"/customer-display.html", "<html>display</html>"},
        {"/index.html", "<html>till</html>"},
        {"/flags/FR.svg", "<svg/>"},
        {"/assets/display-a.js", "x"},
        {"/display-assets.json", R"(["/customer-display.html","/flags/FR.svg","/assets/display-a.js"])"},
    };
}

// A body as the connection would have delivered it: whole, or cut short.
class GivenBody final : public ld::BodyReader {
public:
    // No value means the body never arrived whole; an empty string is a complete body of zero
    // bytes.
    explicit GivenBody(std::optional<std::string> body) : body_(std::move(body)) {}
    // The time limit is ignored because the body is already in memory and nothing is awaited. A
    // cut body gives 400 before the size is looked at; a body of exactly `limit` bytes still
    // passes, one byte more gives 413.
    boost::asio::awaitable<ld::BodyResult> read(std::size_t limit, std::chrono::milliseconds) override {
        if (!body_) co_return http::status::bad_request;
        if (body_->size() > limit) co_return http::status::payload_too_large;
        co_return *body_;
    }

private:
    std::optional<std::string> body_;
};

// Built once and shared by all inputs of the process. `files` is filled by its member initializer
// before the constructor body runs, which load_display_assets relies on.
struct Fixture {
    Fixture() {
        // These callbacks return constants: a clock stopped at one hour, the number 1 and a buffer
        // filled with 7s. Nothing taken from them differs between two runs of the same input.
        ld::LanEnvironment env{[] { return ld::SteadyTime{} + std::chrono::hours(1); }, [] { return std::uint64_t{1}; },
                               [](std::span<std::uint8_t> out) {
                                   std::memset(out.data(), 7, out.size());
                                   return true;
                               }};
        hub = std::make_shared<ld::LanHub>(ld::LanLimits{}, env, [](const ld::LanEvent&) { return true; });
        hub->set_secret("fuzz-display-key-0123456789abcdefgh");
        assets = std::make_shared<const ld::DisplayAssets>(ld::load_display_assets(files, {}));
    }
    caisse::testing::MemoryAssets files = display_files();
    std::shared_ptr<ld::LanHub> hub;
    std::shared_ptr<const ld::DisplayAssets> assets;
};

// A status outside this list makes check_answer abort, so a new status in the router has to be
// added here too.
bool router_status(int s) {
    switch (s) {
        case 200:
        case 204:
        case 302:
        case 400:
        case 401:
        case 403:
        case 404:
        case 405:
        case 408:
        case 413:
        case 503:
            return true;
        default:
            return false;
    }
}

// libFuzzer records an abort as a crash and keeps the input. A missing header reads as empty in
// Beast and so fails these comparisons as well; cache-control may hold anything but nothing.
void check_answer(const ld::Answer& a) {
    if (!router_status(a.result_int())) std::abort();
    if (a["referrer-policy"] != "no-referrer" || a["x-content-type-options"] != "nosniff" ||
        a["x-frame-options"] != "DENY" || a[http::field::cache_control].empty())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    if (size == 0) return 0;
    // Bit 0 picks the admission kind and bit 1 opens pairing, so a first byte of 3 does both; the
    // other bits are ignored.
    const bool overflow = data[0] & 1;
    const bool reopen_pairing = data[0] & 2;
    ++data;
    --size;

    http::request_parser<http::string_body> parser;
    parser.header_limit(8192);
    parser.body_limit(16384);
    // Eager parsing lets one put() go on from the head into the body instead of stopping at the
    // end of the head.
    parser.eager(true);
    boost::system::error_code ec;
    std::size_t used = 0;
    while (used < size && !parser.is_done()) {
        auto n = parser.put(boost::asio::buffer(data + used, size - used), ec);
        // The bytes ended inside an element and no more will come, so this counts as a short
        // message and not as a parse error.
        if (ec == http::error::need_more) {
            ec = {};
            break;
        }
        // Stopping when nothing was consumed keeps the loop from spinning on the same bytes.
        if (ec || n == 0) break;
        used += n;
    }
    if (!parser.is_header_done()) return 0;
    // This acts on the shared hub, so its effect can reach later inputs.
    if (reopen_pairing) (void)fixture.hub->open_pairing();

    ld::LanServerContext ctx{fixture.hub, fixture.assets};
    ld::LanConnection conn(ctx.counters, overflow ? ld::Admission::overflow : ld::Admission::plain);
    std::optional<std::string> body;
    // With "Content-Length: 10" and only 4 bytes following, the head is done but the message is
    // not: the body stays unset and the reader answers 400.
    if (parser.is_done() && !ec) body = parser.get().body();
    GivenBody reader(std::move(body));

    boost::asio::io_context io;
    bool finished = false;
    boost::asio::co_spawn(io, ld::route_request(parser.get().base(), reader, ctx, conn),
                          [&](std::exception_ptr e, ld::RouteOutcome outcome) {
                              if (e) std::abort();  // the router never throws on input
                              if (auto* a = std::get_if<ld::Answer>(&outcome)) check_answer(*a);
                              finished = true;  // an opened stream unregisters as it goes
                          });
    io.run();
    // run() ended without the completion handler being called, so the router gave no outcome at
    // all.
    if (!finished) std::abort();
    return 0;
}
