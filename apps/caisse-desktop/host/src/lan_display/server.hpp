#pragma once

#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <cstdint>
#include <memory>

#include "framework/result.hpp"

#include "lan_display/async.hpp"
#include "lan_display/context.hpp"

namespace caisse::lan_display {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

inline constexpr std::size_t read_buffer_limit = 8192;

// The accept-loop task of one running server. It runs until cancelled and
// closes its listening socket before it reports its end.
class AcceptLoop : public std::enable_shared_from_this<AcceptLoop> {
public:
    // `acceptor` comes from bind_listener: listening, on a strand of its own.
    static std::shared_ptr<AcceptLoop> start(asio::io_context& io, tcp::acceptor acceptor, LanServerContext ctx);

    AcceptLoop(asio::io_context& io, tcp::acceptor acceptor, LanServerContext ctx);

    // Thread-safe; the loop closes the socket and ends soon after.
    void cancel();
    asio::awaitable<void> wait_ended() { return ended_.wait(); }
    bool ended() const { return ended_.is_set(); }

private:
    asio::awaitable<void> run();

    asio::io_context& io_;
    tcp::acceptor acceptor_;  // on its own strand, the loop's executor
    asio::steady_timer pause_;
    LanServerContext ctx_;
    bool cancelled_ = false;  // strand only
    AsyncEvent ended_;
};

// A listening socket on a strand of its own; "LAN_BIND_FAILED" when the
// address cannot be bound.
Result<tcp::acceptor> bind_listener(asio::io_context& io, const asio::ip::address& address, std::uint16_t port);

// The task of one connection: one request, then the connection is closed.
// `socket` must run on its own strand.
asio::awaitable<void> serve_connection(tcp::socket socket, LanServerContext ctx, std::shared_ptr<LanConnection> conn);

}  // namespace caisse::lan_display
