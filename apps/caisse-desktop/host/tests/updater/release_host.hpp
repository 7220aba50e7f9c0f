#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/runtime.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

namespace caisse::updater::testing {

// A release host on 127.0.0.1 (ephemeral port) serving fixed answers, one
// request per connection, and recording what it was asked.
class ReleaseHost {
public:
    struct Answer {
        int status = 200;
        std::string reason = "OK";
        std::string body;
        bool send_length = true;    // false: the body ends when the connection closes
        std::string location = {};  // sent as Location when set
        // When set, the body goes out `drip_bytes` at a time, one piece per `drip_every`.
        std::size_t drip_bytes = 0;
        std::chrono::milliseconds drip_every{0};
    };
    struct Request {
        std::string path;
        std::map<std::string, std::string> headers;  // names in lower case
    };

    ReleaseHost();
    ~ReleaseHost();
    ReleaseHost(const ReleaseHost&) = delete;
    ReleaseHost& operator=(const ReleaseHost&) = delete;

    std::string url(std::string_view path) const;
    void serve(const std::string& path, Answer answer);

    // Requests for `path` wait unanswered until release().
    void hold(const std::string& path);
    void release();

    int hits(std::string_view path) const;
    std::vector<Request> requests() const;
    bool wait_for_hit(std::string_view path, std::chrono::milliseconds timeout) const;

private:
    boost::asio::awaitable<void> accept_loop();
    boost::asio::awaitable<void> handle(boost::asio::ip::tcp::socket socket);

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer gate_;
    unsigned short port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable hit_;
    std::map<std::string, Answer> answers_;
    std::vector<Request> requests_;
    std::optional<std::string> held_;
    std::thread thread_;
};

}  // namespace caisse::updater::testing
