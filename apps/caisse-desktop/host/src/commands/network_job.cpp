/*
 * Sends raw bytes to a network printer over TCP. A job trims the host, finds its address, connects
 * and writes, with separate time limits for lookup, connection and sending, and it stops at the
 * first step that fails. A literal address skips the lookup; other names are looked up on a
 * detached thread, so a slow resolver cannot hold the job past its limit. PrinterAddress carries
 * either IP family from lookup to connect. Success means the system took the bytes, not that
 * anything was printed.
 */
#include "commands/network_job.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace caisse::printer::network {

// The port comes in host byte order and is stored in network order; port() converts it back.
// Copying through memcpy avoids reading the generic storage as another socket type.
PrinterAddress PrinterAddress::v4(const in_addr& addr, std::uint16_t port) {
    PrinterAddress a;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    sin.sin_addr = addr;
    std::memcpy(&a.storage, &sin, sizeof sin);
    a.length = sizeof sin;
    return a;
}

// The scope id names the interface a link-local address belongs to, so from() carries it over from
// the lookup.
PrinterAddress PrinterAddress::v6(const in6_addr& addr, std::uint16_t port, std::uint32_t flow_info,
                                  std::uint32_t scope_id) {
    PrinterAddress a;
    sockaddr_in6 sin6{};
    sin6.sin6_family = AF_INET6;
    sin6.sin6_port = htons(port);
    sin6.sin6_flowinfo = flow_info;
    sin6.sin6_addr = addr;
    sin6.sin6_scope_id = scope_id;
    std::memcpy(&a.storage, &sin6, sizeof sin6);
    a.length = sizeof sin6;
    return a;
}

// Takes only the address from `addr`; the port stored there is ignored in favour of the argument.
std::optional<PrinterAddress> PrinterAddress::from(const sockaddr* addr, socklen_t length, std::uint16_t port) {
    if (addr == nullptr) return std::nullopt;
    // The family alone does not prove that a whole structure is there, so the length is checked
    // before the copy reads it.
    if (addr->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        sockaddr_in sin;
        std::memcpy(&sin, addr, sizeof sin);
        return v4(sin.sin_addr, port);
    }
    if (addr->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        sockaddr_in6 sin6;
        std::memcpy(&sin6, addr, sizeof sin6);
        return v6(sin6.sin6_addr, port, sin6.sin6_flowinfo, sin6.sin6_scope_id);
    }
    return std::nullopt;
}

std::uint16_t PrinterAddress::port() const {
    if (family() == AF_INET) {
        sockaddr_in sin;
        std::memcpy(&sin, &storage, sizeof sin);
        return ntohs(sin.sin_port);
    }
    if (family() == AF_INET6) {
        sockaddr_in6 sin6;
        std::memcpy(&sin6, &storage, sizeof sin6);
        return ntohs(sin6.sin6_port);
    }
    // Zero stands for an address of neither family.
    return 0;
}

// ---- white space ----

namespace {

// The set Unicode calls White_Space, written out so that the result does not depend on the locale.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point at the front of `text` and its length in bytes. Every
// white-space character takes at most three bytes, so longer or malformed
// sequences give nullopt and count as "not white".
std::optional<std::pair<char32_t, std::size_t>> decode_front(std::string_view text) {
    if (text.empty()) return std::nullopt;
    auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) return std::pair<char32_t, std::size_t>{b0, 1};
    if ((b0 & 0xE0) == 0xC0 && text.size() >= 2 && is_continuation(static_cast<unsigned char>(text[1]))) {
        // The bytes C2 A0 give (0x02 << 6) | 0x20 = 0xA0, the no-break space.
        char32_t c = (static_cast<char32_t>(b0 & 0x1F) << 6) | (static_cast<unsigned char>(text[1]) & 0x3F);
        return std::pair<char32_t, std::size_t>{c, 2};
    }
    if ((b0 & 0xF0) == 0xE0 && text.size() >= 3 && is_continuation(static_cast<unsigned char>(text[1])) &&
        is_continuation(static_cast<unsigned char>(text[2]))) {
        // The bytes E3 80 80 give 0x3 << 12 = 0x3000, the ideographic space.
        char32_t c = (static_cast<char32_t>(b0 & 0x0F) << 12) |
                     (static_cast<char32_t>(static_cast<unsigned char>(text[1]) & 0x3F) << 6) |
                     (static_cast<unsigned char>(text[2]) & 0x3F);
        return std::pair<char32_t, std::size_t>{c, 3};
    }
    return std::nullopt;
}

}  // namespace

// The result is a view into `text`, so the caller's characters must outlive it. Text of white
// space alone gives an empty view.
std::string_view trim_white_space(std::string_view text) {
    for (;;) {
        auto cp = decode_front(text);
        if (!cp || !is_white_space(cp->first)) break;
        text.remove_prefix(cp->second);
    }
    for (;;) {
        // Start of the last code point: step back over at most three continuation bytes.
        std::size_t start = text.size();
        // For the bytes 61 E3 80 80, start goes from 4 to 2 over the two continuation bytes, and
        // the extra step below lands on E3 at 1.
        while (start > 0 && text.size() - start < 3 && is_continuation(static_cast<unsigned char>(text[start - 1])))
            --start;
        if (start == 0) break;
        --start;
        auto cp = decode_front(text.substr(start));
        // The decoded character must reach exactly to the end. In the bytes 20 80 the space covers
        // one byte of two, so the malformed tail stays and trimming stops.
        if (!cp || start + cp->second != text.size() || !is_white_space(cp->first)) break;
        text.remove_suffix(cp->second);
    }
    return text;
}

// ---- resolution ----

Result<std::vector<PrinterAddress>> system_name_lookup(const std::string& host, std::uint16_t port) {
    // A name with an embedded NUL would be looked up cut short.
    if (host.find('\0') != std::string::npos) return err("host name holds a NUL");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0) return err(std::string(::gai_strerror(rc)));
    // Frees the list on the way out, even if push_back throws. The addresses are copied, so none
    // points into it.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    std::vector<PrinterAddress> out;
    for (const addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        if (auto a = PrinterAddress::from(ai->ai_addr, ai->ai_addrlen, port)) out.push_back(*a);
    }
    return out;
}

std::optional<PrinterAddress> literal_printer_address(const std::string& host, std::uint16_t port) {
    if (host.find('\0') != std::string::npos) return std::nullopt;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return PrinterAddress::v4(v4, port);
    in6_addr v6{};
    // inet_pton refuses a "%zone" suffix, so such a host goes on to the name lookup, which can
    // supply the scope id.
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) return PrinterAddress::v6(v6, port);
    return std::nullopt;
}

// Only the first address found is used; later ones are not tried. A failed lookup and an empty one
// stay distinct here, though resolve_within gives nullopt for both.
ResolveAnswer resolve_printer_address(const std::string& host, std::uint16_t port, const NameLookup& lookup) {
    if (auto literal = literal_printer_address(host, port)) return *literal;
    auto found = lookup(host, port);
    if (!found) return ResolveError{};
    if (found->empty()) return NoAddress{};
    return found->front();
}

// ---- socket ----

namespace {

// Owns the descriptor, so the early returns of a job close it. Copying is deleted because a second
// owner would close the same number again, perhaps after the system had reused it.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        // A plain close: the system still delivers what is queued.
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

bool set_non_blocking(int fd, bool on) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    // F_SETFL replaces the file status flags as a set, so the current ones are kept and only
    // O_NONBLOCK changes.
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, flags) == 0;
}

bool connect_within(int fd, const PrinterAddress& address, std::chrono::milliseconds timeout) {
    if (!set_non_blocking(fd, true)) return false;
    int rc = ::connect(fd, address.sockaddr_ptr(), address.length);
    // Saved right away, because the fcntl calls below may overwrite errno.
    int start_error = rc == 0 ? 0 : errno;
    // send_all needs a blocking socket for its time-out to work. A connection already under way
    // carries on regardless.
    if (!set_non_blocking(fd, false)) return false;
    if (rc == 0) return true;
    if (start_error != EINPROGRESS) return false;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
        // Worked out again on each turn, so signals cannot stretch the total wait. Rounding up
        // makes 0.4 ms left a 1 ms poll instead of an early failure.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0) break;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
    int pending = 0;
    socklen_t len = sizeof pending;
    // poll only says that the attempt has ended; SO_ERROR tells how, for example with
    // ECONNREFUSED.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &len) != 0) return false;
    if (pending != 0) return false;
    return (p.revents & POLLOUT) != 0;
}

bool set_send_timeout(int fd, std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    // 1500 ms becomes 1 s and 500000 microseconds. A timeval of zero would mean no limit at all.
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

bool send_all(int fd, std::span<const std::uint8_t> rest) {
    while (!rest.empty()) {
        // MSG_NOSIGNAL: a printer that drops the connection must not raise SIGPIPE
        // and end the whole till.
        ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
        // An expired send time-out also shows up here, as EAGAIN, and ends the job. The limit
        // applies to each send, not to the whole document.
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        // send may take only part of the data, so the loop goes on with the remainder.
        rest = rest.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// Starts the lookup on its own detached thread; the job waits for its answer
// only until the deadline, and a late answer goes into a channel nobody reads.
std::optional<PrinterAddress> resolve_within(const std::string& host, std::uint16_t port, const JobSettings& settings) {
    // An address needs no lookup, so no thread and no wait either.
    if (auto literal = literal_printer_address(host, port)) return literal;
    std::promise<ResolveAnswer> sender;
    std::future<ResolveAnswer> receiver = sender.get_future();
    // Everything is captured by value, since the detached thread can outlive this call and the
    // caller's settings.
    std::thread([host, port, lookup = settings.lookup, sender = std::move(sender)]() mutable {
        try {
            sender.set_value(resolve_printer_address(host, port, lookup));
        } catch (...) {
            // Dropping the sender tells the job there is no answer.
        }
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + settings.resolve_timeout;
    // A sender dropped without a value makes the future ready too, so a lookup that threw is
    // noticed before the deadline; get() then throws future_error.
    if (receiver.wait_until(deadline) != std::future_status::ready) return std::nullopt;
    try {
        ResolveAnswer answer = receiver.get();
        if (auto* a = std::get_if<PrinterAddress>(&answer)) return *a;
    } catch (const std::future_error&) {
        // The resolver thread ended without answering.
    }
    return std::nullopt;
}

}  // namespace

// With no bytes the job still connects and then succeeds. After PRINTER_WRITE_FAILED the printer
// may already hold part of the document, whereas PRINTER_UNREACHABLE comes before any of it is
// sent.
Result<void> send_to_network_printer(const NetworkTarget& target, std::span<const std::uint8_t> bytes,
                                     const JobSettings& settings) {
    const std::string host(trim_white_space(target.host));
    if (target.port == 0 || host.empty()) return err("PRINTER_ADDRESS_INVALID");

    auto address = resolve_within(host, target.port, settings);
    if (!address) return err("PRINTER_UNREACHABLE");

    Socket socket(::socket(address->family(), SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) return err("PRINTER_UNREACHABLE");
    if (!connect_within(socket.fd(), *address, settings.connect_timeout)) return err("PRINTER_UNREACHABLE");
    if (!set_send_timeout(socket.fd(), settings.write_timeout)) return err("PRINTER_WRITE_FAILED");
    if (!send_all(socket.fd(), bytes)) return err("PRINTER_WRITE_FAILED");
    return {};
}

}  // namespace caisse::printer::network
