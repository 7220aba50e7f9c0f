/*
 * Accepts TCP connections and serves one HTTP request on each, either with a plain answer or with
 * a long-lived chunked event stream. bind_listener makes the listening socket, AcceptLoop::run
 * accepts from it and asks admit_connection for a place, and serve_connection then runs as a
 * coroutine on the new socket's own strand. There a shared ConnIo holds the socket and its timers,
 * so that deadlines, the peer watcher and wake-ups from the frame queue can end a wait or close
 * the connection without a lock. Connections share the counters and the hub through
 * LanServerContext.
 */
#include "lan_display/server.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

#include "framework/log.hpp"
#include "lan_display/http.hpp"

namespace caisse::lan_display {

namespace beast = boost::beast;
using asio::use_awaitable;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

// Counts first and checks afterwards, so two callers cannot both take the last place. fetch_add
// returns the earlier value: with max_connections 2, callers seeing 0 and 1 get in, and one seeing
// 2 takes its count back. An admitted place stays counted on return; a refusal leaves both
// counters as they were.
Admission admit_connection(const LanServerContext& ctx) {
    auto& counters = *ctx.counters;
    const auto& limits = ctx.hub->limits();
    if (counters.plain_connections.fetch_add(1, std::memory_order_acq_rel) < limits.max_connections)
        return Admission::plain;
    counters.plain_connections.fetch_sub(1, std::memory_order_acq_rel);
    std::size_t n = ctx.hub->display_count();
    // Overflow places are as many as there are displays still missing: with 3 of 4 connected, one.
    // The comparison keeps the unsigned subtraction from wrapping when the count is at or above
    // the limit.
    std::size_t room = n >= limits.max_displays ? 0 : limits.max_displays - n;
    if (counters.overflow_connections.fetch_add(1, std::memory_order_acq_rel) < room) return Admission::overflow;
    counters.overflow_connections.fetch_sub(1, std::memory_order_acq_rel);
    return Admission::refused;
}

// ---- accept loop ----

namespace {

// accept4 with the close-on-exec flag: Asio's own accept sets none.
error_code accept_close_on_exec(tcp::acceptor& acceptor, tcp::socket& socket) {
    int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return error_code(errno, boost::system::system_category());
    error_code ec;
    socket.assign(acceptor.local_endpoint(ec).protocol(), fd, ec);
    // Until assign succeeds nothing owns the descriptor, so it has to be closed by hand.
    if (ec) ::close(fd);
    return ec;
}

}  // namespace

std::shared_ptr<AcceptLoop> AcceptLoop::start(asio::io_context& io, tcp::acceptor acceptor, LanServerContext ctx) {
    auto loop = std::make_shared<AcceptLoop>(io, std::move(acceptor), std::move(ctx));
    // The completion handler holds the loop, which keeps it alive while run() uses its members.
    // The acceptor is closed before ended_ is set, so whoever waits for the end can bind the same
    // port again.
    asio::co_spawn(loop->acceptor_.get_executor(), loop->run(), [loop](std::exception_ptr e) {
        if (e) log_line("lan_display", "accept loop failed");
        error_code ignored;
        loop->acceptor_.close(ignored);
        loop->ended_.set();
    });
    return loop;
}

// pause_ takes its executor from the member, the parameter having been moved from by then;
// acceptor_ must therefore stay declared before pause_.
AcceptLoop::AcceptLoop(asio::io_context& io, tcp::acceptor acceptor, LanServerContext ctx)
    : io_(io), acceptor_(std::move(acceptor)), pause_(acceptor_.get_executor()), ctx_(std::move(ctx)) {}

Result<tcp::acceptor> bind_listener(asio::io_context& io, const asio::ip::address& address, std::uint16_t port) {
    // On a strand of its own, so that cancel() never races the loop.
    tcp::acceptor acceptor(asio::make_strand(io));
    tcp::endpoint endpoint(address, port);
    error_code ec;
    // Close-on-exec from its first moment: a restart or a helper process
    // started meanwhile must not keep the port.
    int fd = ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return err("LAN_BIND_FAILED");
    acceptor.assign(endpoint.protocol(), fd, ec);
    if (ec) ::close(fd);
    // accept4 must return at once when the client has gone again since the wait; on a blocking
    // descriptor it would hold up the thread. Once a step has set ec the later ones are skipped,
    // and the acceptor closes the descriptor it owns.
    if (!ec) acceptor.non_blocking(true, ec);
    // Set before bind, where it takes effect: a restart can then bind while old connections of the
    // port are still in TIME_WAIT.
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return err("LAN_BIND_FAILED");
    return acceptor;
}

// Closing ends a pending wait for a client and cancelling pause_ ends the back-off, so run()
// resumes from either one and finds cancelled_ set.
void AcceptLoop::cancel() {
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
        self->cancelled_ = true;
        error_code ignored;
        self->acceptor_.close(ignored);
        self->pause_.cancel();
    });
}

asio::awaitable<void> AcceptLoop::run() {
    while (!cancelled_ && acceptor_.is_open()) {
        error_code ec;
        // Waits only for readability; the accept itself is done below, with the flag Asio would
        // leave out.
        co_await acceptor_.async_wait(tcp::acceptor::wait_read, asio::redirect_error(use_awaitable, ec));
        if (cancelled_) break;
        tcp::socket socket(asio::make_strand(io_));
        if (!ec) ec = accept_close_on_exec(acceptor_, socket);
        if (ec == asio::error::would_block || ec == asio::error::try_again) continue;
        if (ec) {
            // An error such as running out of descriptors leaves the client queued and the
            // listener readable, so retrying at once would spin.
            pause_.expires_after(std::chrono::milliseconds(50));
            co_await pause_.async_wait(asio::redirect_error(use_awaitable, ec));
            continue;
        }
        Admission admission = admit_connection(ctx_);
        if (admission == Admission::refused) {
            // Refused clients get no HTTP answer, just the close.
            socket.close(ec);
            continue;
        }
        auto conn = std::make_shared<LanConnection>(ctx_.counters, admission);
        // Fetched before the call, because the order in which arguments are evaluated is open and
        // the socket could already be moved from.
        auto ex = socket.get_executor();
        asio::co_spawn(ex, serve_connection(std::move(socket), ctx_, std::move(conn)), [](std::exception_ptr e) {
            if (e) log_line("lan_display", "connection task failed");
        });
    }
}

// ---- one connection ----

namespace {

// The socket and timers of one connection, shared by its task, the peer watcher and the timer
// handlers, all on the socket's strand. socket comes first because the timers are built from its
// executor.
struct ConnIo {
    explicit ConnIo(tcp::socket s)
        : socket(std::move(s)),
          op_timer(socket.get_executor()),
          life_timer(socket.get_executor()),
          wake_timer(socket.get_executor()),
          drain_timer(socket.get_executor()) {}

    // Closes at once, whatever is under way; every wait of the task ends.
    void close() {
        // Coroutines woken by the cancellations below test this flag before they go on. life_timer
        // is left alone here; serve_connection cancels it before returning.
        closed = true;
        error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        op_timer.cancel();
        wake_timer.cancel();
        drain_timer.cancel();
    }

    tcp::socket socket;
    asio::steady_timer op_timer;
    asio::steady_timer life_timer;
    asio::steady_timer wake_timer;
    asio::steady_timer drain_timer;
    bool closed = false;
    bool drain_armed = false;
};

// Cancels the socket's pending operations when the deadline passes. A tick
// that is already queued when the guard goes is ignored.
class OpDeadline {
public:
    // All guards of a connection use the one op_timer, and setting its expiry cancels an earlier
    // wait, so two must not be alive at once.
    OpDeadline(std::shared_ptr<ConnIo> io, Clock::time_point at)
        : io_(std::move(io)), state_(std::make_shared<State>()) {
        io_->op_timer.expires_at(at);
        io_->op_timer.async_wait([io = io_, state = state_](error_code ec) {
            if (ec || !state->armed) return;
            // Set before the cancel, so the resumed reader can tell a timeout from another
            // failure.
            state->fired = true;
            error_code ignored;
            io->socket.cancel(ignored);
        });
    }
    OpDeadline(const OpDeadline&) = delete;
    OpDeadline& operator=(const OpDeadline&) = delete;
    ~OpDeadline() {
        state_->armed = false;
        io_->op_timer.cancel();
    }
    bool fired() const { return state_->fired; }

private:
    // Kept apart from the guard, since the handler can run after the guard is destroyed.
    struct State {
        bool armed = true;
        bool fired = false;
    };
    std::shared_ptr<ConnIo> io_;
    std::shared_ptr<State> state_;
};

// Goes on with the buffer and parser of the header read, because the first body bytes may already
// be in that buffer. Both are references into serve_connection's frame and must outlive the
// reader.
class ParserBodyReader final : public BodyReader {
public:
    ParserBodyReader(std::shared_ptr<ConnIo> io, beast::flat_buffer& buffer,
                     http::request_parser<http::string_body>& parser)
        : io_(std::move(io)), buffer_(buffer), parser_(parser) {}

    asio::awaitable<BodyResult> read(std::size_t limit, std::chrono::milliseconds timeout) override {
        if (io_->closed) co_return http::status::bad_request;
        parser_.body_limit(limit);
        error_code ec;
        {
            OpDeadline deadline(io_, Clock::now() + timeout);
            co_await http::async_read(io_->socket, buffer_, parser_, asio::redirect_error(use_awaitable, ec));
            // Tested before ec: a timeout shows up there as an aborted operation and would be
            // answered as a bad request.
            if (deadline.fired()) co_return http::status::request_timeout;
        }
        if (ec == http::error::body_limit) co_return http::status::payload_too_large;
        if (ec) co_return http::status::bad_request;
        co_return std::move(parser_.get().body());
    }

private:
    std::shared_ptr<ConnIo> io_;
    beast::flat_buffer& buffer_;
    http::request_parser<http::string_body>& parser_;
};

// IMF-fixdate, spelled out so the process locale plays no part.
std::string http_date() {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    // The text is 29 characters long; tm_year counts from 1900 and tm_mon from 0.
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday % 7], tm.tm_mday,
                  months[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return out;
}

// Sends our FIN, then reads what the peer still sends for a short while so
// that closing does not reset the connection under the answer.
asio::awaitable<void> linger_close(std::shared_ptr<ConnIo> io, std::chrono::milliseconds grace) {
    if (io->closed) co_return;
    error_code ec;
    io->socket.shutdown(tcp::socket::shutdown_send, ec);
    if (!ec) {
        // One deadline spans the whole loop, so a peer that keeps sending cannot extend it. The
        // byte limit ends a fast sender sooner.
        OpDeadline deadline(io, Clock::now() + grace);
        std::array<char, 4096> sink;
        std::size_t total = 0;
        while (!ec && total < 65536) {
            total += co_await io->socket.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
        }
    }
    io->close();
}

// Ends the stream when the tablet goes away, even while nothing is written.
asio::awaitable<void> watch_peer(std::shared_ptr<ConnIo> io) {
    std::array<char, 512> sink;
    error_code ec;
    // What arrives is thrown away; the read is there to notice a FIN or reset. close() then also
    // wakes a writer waiting on wake_timer.
    while (!ec && !io->closed)
        co_await io->socket.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
    if (!io->closed) io->close();
}

// Once a display has left the registry, what it still holds must be written
// within a plain lifetime: a tablet that stopped reading cannot keep the
// connection forever.
void arm_drain(const std::shared_ptr<ConnIo>& io, std::chrono::milliseconds lifetime) {
    // The first call fixes the deadline; later ones do not push it back.
    if (io->drain_armed || io->closed) return;
    io->drain_armed = true;
    io->drain_timer.expires_after(lifetime);
    // Held weakly, so that a pending timer does not keep a finished connection alive.
    io->drain_timer.async_wait([weak = std::weak_ptr<ConnIo>(io)](error_code ec) {
        auto io = weak.lock();
        if (!ec && io && !io->closed) io->close();
    });
}

asio::awaitable<void> write_event_stream(std::shared_ptr<ConnIo> io, DisplayEventStream& stream,
                                         const LanLimits& limits) {
    http::response<http::empty_body> head{http::status::ok, 11};
    head.set(http::field::content_type, "text/event-stream");
    apply_security_headers(head.base());
    head.set(http::field::date, http_date());
    head.keep_alive(false);
    head.chunked(true);

    auto ex = io->socket.get_executor();
    const auto lifetime = limits.plain_lifetime;
    // Posted to the strand, so the timer is not touched from the caller's thread. A wake raised
    // after next_chunk has returned NotYet queues behind the running coroutine and finds the wait
    // already armed, so it is not lost.
    stream.frames().set_wake([ex, weak = std::weak_ptr<ConnIo>(io), lifetime](bool closed) {
        asio::post(ex, [weak, closed, lifetime] {
            auto io = weak.lock();
            if (!io) return;
            io->wake_timer.cancel();
            if (closed) arm_drain(io, lifetime);
        });
    });

    error_code ec;
    http::response_serializer<http::empty_body> sr{head};
    co_await http::async_write_header(io->socket, sr, asio::redirect_error(use_awaitable, ec));
    if (ec) co_return;
    // Started after the header is out; from here on it reads while the loop below writes.
    asio::co_spawn(ex, watch_peer(io), asio::detached);

    for (;;) {
        if (io->closed) co_return;
        // Also catches a sender that left without a wake reaching this connection, for instance
        // before the callback was set.
        if (stream.frames().sender_gone()) arm_drain(io, lifetime);
        auto next = stream.next_chunk(Clock::now());
        if (auto* frame = std::get_if<Frame>(&next)) {
            Frame keep = *frame;  // shared bytes stay alive until written
            co_await asio::async_write(io->socket, http::make_chunk(asio::buffer(*keep)),
                                       asio::redirect_error(use_awaitable, ec));
            if (ec) co_return;
        } else if (std::holds_alternative<DisplayEventStream::End>(next)) {
            // The empty last chunk tells the client that the stream ended on purpose and was not
            // cut off.
            co_await asio::async_write(io->socket, http::make_chunk_last(), asio::redirect_error(use_awaitable, ec));
            co_return;
        } else {
            io->wake_timer.expires_at(std::get<DisplayEventStream::NotYet>(next).wake_at);
            // Expiry and cancellation are treated alike: either way the loop asks for the next
            // chunk, or leaves if the connection was closed.
            co_await io->wake_timer.async_wait(asio::redirect_error(use_awaitable, ec));
        }
    }
}

}  // namespace

asio::awaitable<void> serve_connection(tcp::socket socket, LanServerContext ctx, std::shared_ptr<LanConnection> conn) {
    auto io = std::make_shared<ConnIo>(std::move(socket));
    const LanLimits limits = ctx.hub->limits();
    const auto started = Clock::now();

    // The lifetime of a connection that does not become an event stream.
    io->life_timer.expires_at(started + limits.plain_lifetime);
    // The check runs when the timer fires, so a connection that has become an event stream by then
    // stays open.
    io->life_timer.async_wait([io, conn](error_code ec) {
        if (ec || conn->event_stream()) return;
        io->close();
    });

    beast::flat_buffer buffer(read_buffer_limit);
    http::request_parser<http::string_body> parser;
    parser.header_limit(read_buffer_limit);
    // Each route sets its own limit before reading a body. (An empty limit
    // would compare below any length in this Beast.)
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    // Leaves the body for ParserBodyReader, so a route can decide before any of it is parsed.
    parser.eager(false);

    error_code ec;
    {
        // Counted from the start of the task, not per read: sending the header byte by byte gains
        // no time.
        OpDeadline deadline(io, started + limits.header_timeout);
        co_await http::async_read_header(io->socket, buffer, parser, asio::redirect_error(use_awaitable, ec));
    }
    if (ec || io->closed) {
        io->close();
        io->life_timer.cancel();
        co_return;
    }

    ParserBodyReader reader(io, buffer, parser);
    auto outcome = co_await route_request(parser.get().base(), reader, ctx, *conn);
    // At most one second: a header timeout of 5000 ms gives 1000, one of 300 ms gives 300.
    const auto grace = std::min<std::chrono::milliseconds>(limits.header_timeout, std::chrono::milliseconds(1000));

    if (auto* answer = std::get_if<Answer>(&outcome)) {
        if (!io->closed) {
            answer->set(http::field::date, http_date());
            answer->keep_alive(false);
            answer->prepare_payload();
            co_await http::async_write(io->socket, *answer, asio::redirect_error(use_awaitable, ec));
            // After a failed write there is no answer left to protect, so the socket is closed
            // straight away.
            if (!ec) co_await linger_close(io, grace);
        }
        io->close();
    } else {
        auto& start = std::get<EventStreamStart>(outcome);
        if (!io->closed) co_await write_event_stream(io, *start.stream, limits);
        start.stream.reset();  // unregisters before the connection goes
        if (!io->closed) {
            // The peer watcher still reads; it closes on the peer's FIN, or
            // this timer does.
            io->socket.shutdown(tcp::socket::shutdown_send, ec);
            // Replaces a deadline arm_drain may have set, whose handler then sees the cancellation
            // and does nothing. The new handler owns io, which keeps the socket open after this
            // coroutine has returned.
            io->drain_timer.expires_after(grace);
            io->drain_timer.async_wait([io](error_code e) {
                if (!e && !io->closed) io->close();
            });
        }
    }
    // Otherwise the pending handler would hold io and conn until the plain lifetime ran out.
    io->life_timer.cancel();
}

}  // namespace caisse::lan_display
