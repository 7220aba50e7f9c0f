#pragma once

// Loopback sockets for the printer tests: a sink that plays the printer, a
// port where nothing listens, a listener whose backlog is full.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands/network_job.hpp"

namespace caisse::printer::testing {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

inline void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// A TCP socket bound to a free loopback port; listening when `backlog` >= 0.
inline Fd bound_socket(int family, int backlog, int receive_buffer = 0) {
    Fd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    check(fd.get() >= 0, "socket");
    if (receive_buffer > 0)
        check(::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer) == 0, "rcvbuf");
    if (family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        check(::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0, "bind");
    } else {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        check(::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0, "bind");
    }
    if (backlog >= 0) check(::listen(fd.get(), backlog) == 0, "listen");
    return fd;
}

inline std::uint16_t local_port(const Fd& fd) {
    sockaddr_storage s{};
    socklen_t len = sizeof s;
    check(::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&s), &len) == 0, "getsockname");
    if (s.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&s)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&s)->sin6_port);
}

inline bool ipv6_loopback_available() {
    Fd fd(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    return ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

inline network::PrinterAddress loopback_v4(std::uint16_t port) {
    in_addr a{};
    a.s_addr = htonl(INADDR_LOOPBACK);
    return network::PrinterAddress::v4(a, port);
}

// A port on 127.0.0.1 that is bound but not listening: connections are refused,
// and nobody else can take the port while the test runs.
class ClosedPort {
public:
    ClosedPort() : fd_(bound_socket(AF_INET, -1)) {}
    std::uint16_t port() const { return local_port(fd_); }

private:
    Fd fd_;
};

// Plays a printer: accepts connections and records what each one sent until
// the client closed it.
class Sink {
public:
    explicit Sink(int family = AF_INET) : listener_(bound_socket(family, 16)) {}
    std::uint16_t port() const { return local_port(listener_); }

    // Accepts one connection and reads it to its end, on a thread of its own.
    std::future<std::vector<std::uint8_t>> receive_one() {
        return std::async(std::launch::async, [fd = listener_.get()] {
            Fd conn(::accept(fd, nullptr, nullptr));
            check(conn.get() >= 0, "accept");
            std::vector<std::uint8_t> got;
            std::uint8_t buf[65536];
            for (;;) {
                ssize_t n = ::recv(conn.get(), buf, sizeof buf, 0);
                if (n < 0 && errno == EINTR) continue;
                check(n >= 0, "recv");
                if (n == 0) return got;
                got.insert(got.end(), buf, buf + n);
            }
        });
    }

    // Accepts one connection and never reads from it; the connection stays
    // open until the sink is destroyed.
    void accept_and_hold() {
        Fd conn(::accept(listener_.get(), nullptr, nullptr));
        check(conn.get() >= 0, "accept");
        held_.push_back(std::move(conn));
    }

    void shut_down_held_for_writing() {
        for (const Fd& c : held_) ::shutdown(c.get(), SHUT_WR);
    }
    // Closes the connections taken by accept_and_hold (unread data: a reset).
    void close_held() { held_.clear(); }

    // True when a client has connected and not been accepted yet.
    bool has_waiting_connection() const {
        pollfd p{listener_.get(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

private:
    Fd listener_;
    std::vector<Fd> held_;
};

// A listener that never accepts, with its accept queue filled: further
// connection attempts get no answer at all, as with a host that drops packets.
class FullBacklog {
public:
    FullBacklog() : listener_(bound_socket(AF_INET, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port());
        // Backlog 0 admits one connection on Linux; a few more make sure the
        // queue is full whatever the kernel rounds it to.
        for (int i = 0; i < 4; ++i) {
            Fd c(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            check(c.get() >= 0, "socket");
            (void)::connect(c.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers_.push_back(std::move(c));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::uint16_t port() const { return local_port(listener_); }

private:
    Fd listener_;
    std::vector<Fd> fillers_;
};

inline std::vector<std::uint8_t> every_byte_value(std::size_t repeat = 1) {
    std::vector<std::uint8_t> out;
    for (std::size_t r = 0; r < repeat; ++r)
        for (int b = 0; b < 256; ++b) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

}  // namespace caisse::printer::testing
