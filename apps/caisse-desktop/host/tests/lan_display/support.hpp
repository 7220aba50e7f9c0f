/*
 * Supplies the fakes and clients that the LAN display tests drive a real server with over
 * loopback. A Harness builds an event log, in-memory files and a runtime, then one LanDisplay on
 * top of them; its helpers run the start and inline commands directly. Tests then connect with
 * TestClient for plain requests or StreamClient for an event stream, and both judge answers by
 * parsing the raw bytes received so far. Server events come in from other threads, so EventLog
 * guards its list with a mutex. Waits poll in short slices up to a deadline and report failure as
 * a return value.
 */
#pragma once

#include "support/memory_assets.hpp"

// Fakes and a small blocking HTTP client over loopback for the LAN tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/assets.hpp"
#include "framework/csp.hpp"
#include "framework/json.hpp"
#include "framework/runtime.hpp"
#include "lan_display/mod.hpp"

namespace lan_test {

using namespace std::chrono_literals;

inline const std::string kKey = "test-display-key_0123456789abcdefXYZ=";  // 37 bytes
// Also 37 bytes long, so it differs from kKey in content and not in length.
inline const std::string kOtherKey = "other-display-key_0123456789abcdefXYZ";

using FakeAssets = caisse::testing::MemoryAssets;

// The interface files a display needs, an allow-list, and files that are
// embedded but must never reach a tablet.
inline FakeAssets display_files() {
    FakeAssets a;
    a.files["/customer-display.html"] = "<html><style nonce=\"{{NONCE}}\"></style>display</html>";
    a.files["/index.html"] = "<html>till</html>";
    a.files["/assets/display-BASVPsXo.js"] = "console.log('display')";
    a.files["/assets/main-DEAy--HD.js"] = "console.log('till')";
    a.files["/assets/display-BASVPsXo.js.map"] = "{}";
    a.files["/flags/FR.svg"] = "<svg/>";
    // The list leaves out index.html and the main script, but it does name the source map, which
    // gives tests a file that is both embedded and listed.
    a.files["/display-assets.json"] =
        R"(["/customer-display.html","/assets/display-BASVPsXo.js","/flags/FR.svg","/assets/display-BASVPsXo.js.map"])";
    return a;
}

// The nonce is fixed, so the page and the policy header agree and tests can compare exact text.
// Only the first placeholder is replaced, and a page without one comes back unchanged.
inline caisse::framework::ServedPage fake_policy(std::string_view, std::string html) {
    auto at = html.find("{{NONCE}}");
    // The 9 is the length of the placeholder: two braces, five letters, two braces.
    if (at != std::string::npos) html.replace(at, 9, "n0nce");
    return {std::move(html), "default-src 'self'; style-src 'nonce-n0nce'"};
}

struct HostEvent {
    std::string label;
    std::string name;
    caisse::Json payload;
};

// Records host events; waits for one that matches.
class EventLog {
public:
    // The returned function keeps a pointer to this log, so the log must outlive whatever holds
    // the function. It takes the lock because it can run on a runtime thread while the test reads.
    caisse::framework::EmitToWindow emitter() {
        return [this](const std::string& label, const std::string& name, const caisse::Json& payload) {
            std::lock_guard lock(mutex_);
            events_.push_back({label, name, payload});
            cv_.notify_all();
        };
    }
    // Returns a copy made under the lock, so the caller can walk it while new events keep
    // arriving.
    std::vector<HostEvent> all() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::size_t count(std::string_view name) {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& e : events_) n += e.name == name;
        return n;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }
    // The predicate sees the whole list, including events recorded before the call, so an event
    // that came early is not missed. It runs with the mutex held and must not call back into this
    // log, which would lock the same mutex twice. On timeout the result is the predicate's last
    // verdict.
    bool wait_for(const std::function<bool(const std::vector<HostEvent>&)>& pred,
                  std::chrono::milliseconds timeout = 3000ms) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return pred(events_); });
    }
    // The ids of the last clients event, once one satisfies `pred`.
    bool wait_clients(const std::function<bool(const std::vector<std::string>&)>& pred,
                      std::chrono::milliseconds timeout = 3000ms) {
        return wait_for(
            [&](const std::vector<HostEvent>& ev) {
                // Walks from newest to oldest and stops at the first clients event, so only the
                // latest list is judged. An older list that would satisfy the predicate does not
                // count.
                for (auto it = ev.rbegin(); it != ev.rend(); ++it) {
                    if (it->name != "customer-display:lan-clients") continue;
                    return pred(ids(it->payload));
                }
                return false;
            },
            timeout);
    }
    // Keeps the payload's order. A payload without "clients", or an entry without a text "id",
    // throws, and from wait_clients that exception reaches the test.
    static std::vector<std::string> ids(const caisse::Json& payload) {
        std::vector<std::string> out;
        for (const auto& c : payload.at("clients")) out.push_back(c.at("id").get<std::string>());
        return out;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<HostEvent> events_;
};

struct HttpAnswer {
    int status = 0;
    std::multimap<std::string, std::string> headers;  // lower-case names
    std::string body;
    bool closed_without_answer = false;

    // The match is exact and parse stores names in lower case, so ask in lower case. A repeated
    // header yields just one of its values; read headers directly to see them all.
    std::optional<std::string> header(const std::string& name) const {
        auto it = headers.find(name);
        if (it == headers.end()) return std::nullopt;
        return it->second;
    }
};

// A blocking TCP client on 127.0.0.1 with bounded waits.
class TestClient {
public:
    explicit TestClient(std::uint16_t port, int rcvbuf = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The size is set before connect because TCP settles its window scaling during the
        // handshake. A small buffer lets a test make the server's writes back up sooner.
        if (rcvbuf > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A refused connection is kept as a flag and not thrown, so a test can assert that nothing
        // is listening.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;
    ~TestClient() { close(); }

    bool connected() const { return connected_; }
    // Resetting the descriptor to -1 makes a second call harmless, which matters because the
    // destructor closes again.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool send(std::string_view bytes) {
        // The kernel may take fewer bytes than offered, so the loop drops what was sent and offers
        // the rest. MSG_NOSIGNAL turns a write to a closed peer into a false result; the default
        // signal would end the test process.
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Reads what is available within `timeout`; false once the peer has closed.
    bool read_some(std::chrono::milliseconds timeout) {
        pollfd p{fd_, POLLIN, 0};
        // A timeout returns true just as data does, so true means only that no end was seen, not
        // that bytes arrived.
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return true;
        char buf[65536];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        // A receive error, such as a connection reset, counts as the end of the stream like an
        // orderly close.
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        in_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    // Reads until the peer closes, or the deadline.
    bool read_to_end(std::chrono::milliseconds timeout = 3000ms) {
        auto until = std::chrono::steady_clock::now() + timeout;
        while (!eof_ && std::chrono::steady_clock::now() < until) read_some(20ms);
        // False means the deadline passed with the connection still open; bytes read until then
        // stay in in_.
        return eof_;
    }

    bool wait_for(std::string_view needle, std::chrono::milliseconds timeout = 3000ms) {
        auto until = std::chrono::steady_clock::now() + timeout;
        // Searches everything received since connecting, so text that arrived earlier matches at
        // once and a needle split over two reads is still found. The search comes before the end
        // check, so the last bytes before a close are examined too.
        while (in_.find(needle) == std::string::npos) {
            if (eof_ || std::chrono::steady_clock::now() >= until) return false;
            read_some(20ms);
        }
        return true;
    }

    const std::string& received() const { return in_; }
    bool eof() const { return eof_; }
    int fd() const { return fd_; }

    // One request, the whole answer: the server closes after it.
    HttpAnswer exchange(std::string_view request, std::chrono::milliseconds timeout = 3000ms) {
        // The send result is not checked: the server may answer and close before taking the full
        // request, and the answer is judged by what was read.
        send(request);
        read_to_end(timeout);
        // in_ is never cleared and parse starts at its beginning, so use a new client for each
        // exchange.
        return parse(in_);
    }

    static HttpAnswer parse(const std::string& raw) {
        HttpAnswer a;
        auto end = raw.find("\r\n\r\n");
        // Without a complete head the status stays 0. A partial head leaves closed_without_answer
        // false; only empty input sets it. This function sees just the text, so a caller that must
        // tell a close from a timeout asks eof().
        if (end == std::string::npos) {
            a.closed_without_answer = raw.empty();
            return a;
        }
        std::string head = raw.substr(0, end);
        auto line_end = head.find("\r\n");
        std::string status_line = head.substr(0, line_end);
        // "HTTP/1.1 " takes 9 characters, so "HTTP/1.1 200 OK" gives "200" from offset 9. A line
        // shorter than 12 characters leaves the status at 0.
        if (status_line.size() >= 12) a.status = std::stoi(status_line.substr(9, 3));
        std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
        while (pos < head.size()) {
            auto next = head.find("\r\n", pos);
            // The head was cut before its blank line, so the last header has no line break after
            // it and runs to the end. Stepping 2 further then ends the loop.
            if (next == std::string::npos) next = head.size();
            std::string line = head.substr(pos, next - pos);
            auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                // The cast to unsigned char is needed because std::tolower is undefined for
                // negative values.
                for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(value.begin());
                a.headers.emplace(name, value);
            }
            pos = next + 2;
        }
        std::string rest = raw.substr(end + 4);
        auto te = a.header("transfer-encoding");
        if (te && te->find("chunked") != std::string::npos) {
            a.body = decode_chunks(rest, nullptr);
        } else {
            a.body = rest;
        }
        return a;
    }

    // Decodes complete chunks; `complete` tells whether the last chunk was seen.
    static std::string decode_chunks(const std::string& raw, bool* complete,
                                     std::vector<std::string>* chunks = nullptr) {
        std::string out;
        std::size_t pos = 0;
        if (complete) *complete = false;
        while (true) {
            auto eol = raw.find("\r\n", pos);
            if (eol == std::string::npos) return out;
            // The size is hexadecimal, so "1a" means 26 bytes. A size line that does not start
            // with a number makes std::stoul throw.
            std::size_t size = std::stoul(raw.substr(pos, eol - pos), nullptr, 16);
            if (size == 0) {
                if (complete) *complete = true;
                return out;
            }
            // A chunk counts only when its data and closing line break are both there. For
            // "5\r\nhello\r\n", eol is 1 and the size 5, so 1 + 2 + 5 + 2 = 10 bytes are needed
            // and the next chunk starts at 10. With fewer, the chunks decoded so far are returned.
            if (raw.size() < eol + 2 + size + 2) return out;
            std::string chunk = raw.substr(eol + 2, size);
            out += chunk;
            if (chunks) chunks->push_back(std::move(chunk));
            pos = eol + 2 + size + 2;
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool eof_ = false;
    std::string in_;
};

// Each extra header is given without its line break, which is added here. Content-Length is
// written only for a non-empty body, so a test that wants another length or an explicit zero
// passes it in extra.
inline std::string request(std::string_view method, std::string_view target, std::uint16_t port,
                           const std::vector<std::string>& extra = {}, std::string_view body = {}) {
    std::string r;
    r.append(method).append(" ").append(target).append(" HTTP/1.1\r\n");
    r.append("Host: 127.0.0.1:").append(std::to_string(port)).append("\r\n");
    for (const auto& h : extra) r.append(h).append("\r\n");
    if (!body.empty()) r.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
    r.append("\r\n").append(body);
    return r;
}

// A display's event stream over a test client.
class StreamClient {
public:
    StreamClient(std::uint16_t port, const std::string& query, int rcvbuf = 0) : client_(port, rcvbuf) {
        client_.send(request("GET", "/events?" + query, port));
    }
    bool opened(std::chrono::milliseconds timeout = 3000ms) {
        if (!client_.wait_for("\r\n\r\n", timeout)) return false;
        return TestClient::parse(client_.received()).status == 200;
    }
    HttpAnswer head() { return TestClient::parse(client_.received()); }
    // Every chunk written so far, in order (decoded as bytes arrive).
    const std::vector<std::string>& chunks() {
        const auto& raw = client_.received();
        // body_at_ is npos until the head is complete; from then on it is the offset of the next
        // undecoded chunk. This works because the received text only grows, so each call resumes
        // where the last one stopped and no chunk is stored twice.
        if (body_at_ == std::string::npos) {
            auto end = raw.find("\r\n\r\n");
            if (end == std::string::npos) return chunks_;
            body_at_ = end + 4;
        }
        while (!complete_) {
            auto eol = raw.find("\r\n", body_at_);
            if (eol == std::string::npos) break;
            std::size_t size = std::stoul(raw.substr(body_at_, eol - body_at_), nullptr, 16);
            if (size == 0) {
                complete_ = true;
                break;
            }
            if (raw.size() < eol + 2 + size + 2) break;
            chunks_.push_back(raw.substr(eol + 2, size));
            body_at_ = eol + 2 + size + 2;
        }
        return chunks_;
    }
    bool wait_chunks(std::size_t n, std::chrono::milliseconds timeout = 3000ms) {
        auto until = std::chrono::steady_clock::now() + timeout;
        while (chunks().size() < n) {
            if (client_.eof() || std::chrono::steady_clock::now() >= until) return chunks().size() >= n;
            client_.read_some(10ms);
        }
        return true;
    }
    // Waits until the server ends the stream (last chunk or close).
    bool wait_end(std::chrono::milliseconds timeout = 3000ms) {
        auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            // Called for its side effect: decoding is what sets complete_. It runs before the read
            // because the last chunk may already have been received.
            chunks();
            if (complete_ || client_.eof()) return true;
            client_.read_some(10ms);
        }
        return false;
    }
    TestClient& raw() { return client_; }

private:
    TestClient client_;
    std::size_t body_at_ = std::string::npos;
    std::vector<std::string> chunks_;
    bool complete_ = false;
};

// Production defaults shortened so each test runs in well under a second.
inline caisse::lan_display::LanLimits fast_limits() {
    caisse::lan_display::LanLimits l;
    l.header_timeout = 300ms;
    l.plain_lifetime = 600ms;
    // A minute is far longer than the default 3000 ms waits here, so pings stay out of short tests
    // unless a test lowers the interval.
    l.ping_interval = 60000ms;
    return l;
}

// A runtime, fakes and one LanDisplay bound to loopback.
struct HarnessOptions {
    caisse::lan_display::LanLimits limits = fast_limits();
    FakeAssets files = display_files();
    std::function<void()> after_bind;
    caisse::lan_display::LanEnvironment environment;
};

struct Harness {
    // Members are built in declaration order, so the log, files and runtime exist before display
    // is given them.
    explicit Harness(HarnessOptions o = {})
        : assets(std::move(o.files)),
          runtime(4, 2),
          display(caisse::lan_display::LanDeps{
              runtime, events.emitter(), assets, fake_policy,
              caisse::lan_display::LanSettings{o.limits, std::move(o.environment), "127.0.0.1", "127.0.0.1",
                                               std::move(o.after_bind)}}) {}

    // Port 0 conventionally asks the system for a free port, so tests read the real one from
    // port() afterwards. Passing nullopt leaves "port" out of the arguments altogether.
    caisse::Result<caisse::Json> start(const std::string& key = kKey, std::optional<int> port = 0) {
        caisse::Json args = {{"secret", key}};
        if (port) args["port"] = *port;
        return start_with(args);
    }
    // block_on needs a default-constructible result, which Result is not.
    caisse::Result<caisse::Json> start_with(const caisse::Json& args, const std::string& caller = "main") {
        // The lambda is a named local because the coroutine reaches its captures through it. They
        // are references, and stay valid since block_on holds this function until the task ends.
        auto task = [&]() -> boost::asio::awaitable<std::optional<caisse::Result<caisse::Json>>> {
            co_return co_await caisse::lan_display::lan_display_start(display, caller, args);
        };
        return *runtime.block_on(task());
    }
    std::uint16_t port() {
        auto s = display.status();
        return s.port.value_or(0);
    }
    caisse::Result<caisse::Json> inline_command(std::string_view name,
                                                const caisse::Json& args = caisse::Json::object(),
                                                const std::string& caller = "main") {
        return caisse::lan_display::run_inline_lan_command(display, name, caller, args);
    }
    // Throws when the command is refused, so a test stops here and does not wait for a frame that
    // was never accepted.
    void broadcast(const std::string& frame) {
        auto r = inline_command("lan_display_broadcast", {{"frame", frame}});
        if (!r) throw std::runtime_error(r.error());
    }

    // Declared so that the runtime (and every task on it) goes before the
    // fakes its tasks still reach.
    EventLog events;
    FakeAssets assets;
    caisse::framework::Runtime runtime;
    // Declared last and so destroyed first, while the runtime it was given still exists.
    caisse::lan_display::LanDisplay display;
};

}  // namespace lan_test
