/*
 * Runs a small HTTP server on its own thread for the tests to download from. Each connection gets
 * a coroutine that reads one request, records it, waits while its path is held, then sends the
 * stored answer or a 404 and closes. The test thread and the server thread share the answers, the
 * recorded requests and the held path under mutex_; sockets and the gate timer are used on the
 * server thread once it runs. No lock is held across a co_await, since another coroutine on the
 * same thread could then block on it for good.
 */
#include "release_host.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <cctype>

namespace caisse::updater::testing {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

// Port 0 lets the system choose a free port, which is read back for url(). The gate timer is set
// to the far future, so in practice its waiters wake only when release() cancels it. The acceptor
// already listens before the thread starts, so an early client is queued and not refused.
ReleaseHost::ReleaseHost()
    : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      gate_(io_, std::chrono::steady_clock::time_point::max()) {
    port_ = acceptor_.local_endpoint().port();
    asio::co_spawn(io_, accept_loop(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
}

ReleaseHost::~ReleaseHost() {
    // stop() makes run() return without finishing open connections, even held ones. The join must
    // come before the members are destroyed, because the thread uses them.
    io_.stop();
    thread_.join();
}

std::string ReleaseHost::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void ReleaseHost::serve(const std::string& path, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
}

void ReleaseHost::hold(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Only one path is held at a time; a second call replaces the first.
    held_ = path;
}

void ReleaseHost::release() {
    {
        std::lock_guard lock(mutex_);
        // Cleared before the gate is cancelled, so that a woken request sees it is free and does
        // not wait again. The cancel is posted because the timer is not safe to use from two
        // threads at once.
        held_.reset();
    }
    asio::post(io_, [this] { gate_.cancel(); });
}

int ReleaseHost::hits(std::string_view path) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    // The full request target is compared, so a query string makes it a different path.
    for (const auto& r : requests_) n += r.path == path;
    return n;
}

std::vector<ReleaseHost::Request> ReleaseHost::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool ReleaseHost::wait_for_hit(std::string_view path, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Requests are recorded before any hold, so this can return while the answer is still pending.
    // Earlier hits count too, and then it returns at once.
    return hit_.wait_for(lock, timeout, [&] {
        for (const auto& r : requests_)
            if (r.path == path) return true;
        return false;
    });
}

asio::awaitable<void> ReleaseHost::accept_loop() {
    for (;;) {
        boost::system::error_code ec;
        tcp::socket socket = co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        asio::co_spawn(io_, handle(std::move(socket)), asio::detached);
    }
}

asio::awaitable<void> ReleaseHost::handle(tcp::socket socket) {
    boost::system::error_code ec;
    boost::beast::flat_buffer buffer;
    http::request<http::string_body> req;
    co_await http::async_read(socket, buffer, req, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;

    Request seen{std::string(req.target()), {}};
    for (const auto& field : req) {
        std::string name(field.name_string());
        // The cast avoids passing tolower a negative value, which is undefined.
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        seen.headers[name] = std::string(field.value());
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(seen);
    }
    hit_.notify_all();

    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // An empty held_ differs from every path. The check is repeated after each wake
            // because cancelling the gate wakes all waiters, and another hold may have begun.
            if (held_ != seen.path) break;
        }
        co_await gate_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }

    Answer answer{404, "Not Found", "no such file", true, {}};
    {
        std::lock_guard lock(mutex_);
        // Looked up after the hold, so a test can change the answer with serve() while the request
        // waits.
        auto it = answers_.find(seen.path);
        if (it != answers_.end()) answer = it->second;
    }
    std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + answer.reason + "\r\n";
    if (answer.send_length) out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    if (!answer.location.empty()) out += "Location: " + answer.location + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (answer.drip_bytes == 0) {
        out += answer.body;
        co_await asio::async_write(socket, asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
    } else {
        co_await asio::async_write(socket, asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
        asio::steady_timer tick(io_);
        // A 10-byte body with drip_bytes of 4 goes out as 4, 4 and 2 bytes, with a pause before
        // each piece. A failed write, as when the client has gone, ends the loop.
        for (std::size_t at = 0; !ec && at < answer.body.size(); at += answer.drip_bytes) {
            tick.expires_after(answer.drip_every);
            co_await tick.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break;
            auto piece = std::string_view(answer.body).substr(at, answer.drip_bytes);
            co_await asio::async_write(socket, asio::buffer(piece.data(), piece.size()),
                                       asio::redirect_error(asio::use_awaitable, ec));
        }
    }
    // Ends the body for clients that got no Content-Length. Passing ec keeps an already closed
    // connection from throwing.
    socket.shutdown(tcp::socket::shutdown_both, ec);
}

}  // namespace caisse::updater::testing
