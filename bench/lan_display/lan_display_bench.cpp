// LAN display server benchmark (not a test).
//
// 1. Broadcast latency: a 4 KiB frame from lan_display_broadcast until all 8
//    connected event streams have received it, p50 and p99, next to a
//    minimal fan-out that writes the same bytes to 8 raw loopback sockets
//    from the broadcasting thread, and the ratio of the two.
// 2. /ping answers per second with 16 concurrent clients (one connection per
//    request, as the protocol has it), next to a minimal blocking server that
//    answers a fixed 204.
//
// Everything runs on 127.0.0.1; every loop is bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/assets.hpp"
#include "framework/runtime.hpp"
#include "lan_display/mod.hpp"

namespace ld = caisse::lan_display;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Times two kinds of work, broadcasting frames to event streams and answering pings, first through
// the LAN display server and then through plain loopback sockets that carry the same frame bytes.
// In both halves main connects the readers, gives measure a callback that sends frame i, clears
// the readers, and then calls ping_rate. measure and the reader threads share an atomic frame
// count and a table of arrival times. A reader writes the time first and publishes the count
// second, so measure may look up a time only after it has seen the count pass that frame. Frames
// must all have one size on the wire, because readers find the boundaries by division alone.
const std::string kKey = "bench-display-key-0123456789abcdefghij";
constexpr int kDisplays = 8;
constexpr std::size_t kFrameBytes = 4096;
// Warm-up frames are sent and awaited like the others but leave no sample. They use up frame
// numbers, so readers and frame lists need room for 200 + 3000 = 3200 entries.
constexpr int kWarmup = 200;
constexpr int kFrames = 3000;
constexpr int kPingClients = 16;
constexpr int kPingsPerClient = 1000;

class NoFiles final : public caisse::framework::AssetSource {
public:
    std::optional<std::string> lookup(std::string_view) const override { return std::nullopt; }
    std::vector<std::string> keys() const override { return {}; }
};

// Gives the caller a connected descriptor to close, or -1 when the connection fails.
int connect_loopback(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // Without this option the kernel may hold back a small write while earlier data is
    // unacknowledged, and that wait would show up in the timings.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// send may accept only part of the buffer, so the loop moves on by what was taken until nothing is
// left. MSG_NOSIGNAL turns a write to a closed connection into a false result here instead of a
// SIGPIPE that would end the process.
bool send_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Counts frames on one stream: after `skip` leading bytes, every `wire`
// bytes are one frame. Records when each frame was complete.
class Reader {
public:
    // Takes over the descriptor and starts reading at once. The table of times gets its full size
    // before the thread starts and never grows, so measure can read finished entries while the
    // thread fills later ones.
    Reader(int fd, std::size_t skip, std::size_t wire, int frames)
        : fd_(fd), skip_(skip), wire_(wire), arrived_(static_cast<std::size_t>(frames)) {
        thread_ = std::thread([this] { run(); });
    }
    // The shutdown makes a blocked recv return, which lets run end and the join finish. Closing
    // comes last, so the descriptor number cannot be reused while the thread still reads from it.
    ~Reader() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    // The acquire pairs with the release store in run: once this returns more than i, the value of
    // arrived(i) is visible to the caller.
    int done() const { return done_.load(std::memory_order_acquire); }
    Clock::time_point arrived(int i) const { return arrived_[static_cast<std::size_t>(i)]; }

private:
    void run() {
        std::vector<char> buf(1 << 16);
        std::size_t total = 0;
        for (;;) {
            ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
            if (n <= 0) return;
            total += static_cast<std::size_t>(n);
            // The clock is read once for each recv, so frames completed by the same read share one
            // arrival time.
            auto now = Clock::now();
            // The sizes are unsigned, so subtracting before the skipped bytes are in would wrap
            // round to a huge count.
            if (total < skip_) continue;
            // With a skip of 0 and 4111 bytes per frame, a total of 10000 bytes gives 2 complete
            // frames; the remaining 1778 bytes belong to the third and count once it is whole.
            int complete = static_cast<int>((total - skip_) / wire_);
            int d = done_.load(std::memory_order_relaxed);
            while (d < complete && d < static_cast<int>(arrived_.size())) arrived_[static_cast<std::size_t>(d++)] = now;
            done_.store(d, std::memory_order_release);
        }
    }
    int fd_;
    std::size_t skip_, wire_;
    std::vector<Clock::time_point> arrived_;
    std::atomic<int> done_{0};
    std::thread thread_;
};

struct Percentiles {
    double p50_us, p99_us;
};

// Works on its own sorted copy and needs at least one sample, since size() - 1 would wrap on an
// empty list. The position is rounded down: for 3000 samples p50 is entry 1499 and p99 is entry
// 2969.
Percentiles percentiles(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[static_cast<std::size_t>(q * static_cast<double>(us.size() - 1))]; };
    return {at(0.50), at(0.99)};
}

// Sends frame i, waits until every reader has it, and keeps the fan-out time.
Percentiles measure(const std::function<void(int)>& broadcast, std::vector<std::unique_ptr<Reader>>& readers) {
    std::vector<double> samples;
    samples.reserve(kFrames);
    for (int i = 0; i < kWarmup + kFrames; ++i) {
        auto t0 = Clock::now();
        broadcast(i);
        auto deadline = t0 + 5s;
        // Frame i is complete on a reader when its count exceeds i. The next frame goes out only
        // after all readers have this one, so no backlog builds up between samples.
        for (auto& r : readers)
            while (r->done() <= i) {
                // The five seconds run from the start of the send and are shared by all readers,
                // not granted to each in turn.
                if (Clock::now() > deadline) {
                    std::fprintf(stderr, "frame %d never arrived\n", i);
                    std::exit(1);
                }
                std::this_thread::yield();
            }
        if (i < kWarmup) continue;
        // The sample ends at the slowest reader's own timestamp, so the delay of the polling loop
        // above is not part of it.
        Clock::time_point last = t0;
        for (auto& r : readers) last = std::max(last, r->arrived(i));
        samples.push_back(std::chrono::duration<double, std::micro>(last - t0).count());
    }
    return percentiles(std::move(samples));
}

// Pads each frame to exactly kFrameBytes; the 2 held back is for the closing quote and brace. The
// text before the padding must stay shorter than that, or the unsigned subtraction wraps.
std::string frame_text(int i) {
    std::string f = "{\"v\":1,\"type\":\"snapshot\",\"seq\":" + std::to_string(1000000 + i) + ",\"pad\":\"";
    f.append(kFrameBytes - f.size() - 2, 'x');
    f += "\"}";
    return f;
}

// The wire size of one frame inside the chunked stream.
std::size_t chunked_size(std::size_t payload) {
    // A chunk is its length in hex, a line break of two bytes, the payload and another line break.
    // A 4096-byte frame with 7 bytes of event framing is 4103, written "1007", so the chunk takes
    // 4 + 2 + 4103 + 2 = 4111 bytes.
    char hex[32];
    int n = std::snprintf(hex, sizeof hex, "%zx", payload);
    return static_cast<std::size_t>(n) + 2 + payload + 2;
}

struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The port stays 0, so bind picks a free one and getsockname reads back which it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 1024);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
};

// Reads an HTTP answer's head (and, for a stream, its first chunk) so that
// the frame counting starts at the first frame.
std::size_t read_stream_head(int fd) {
    std::string in;
    char c;
    // Reading one byte at a time stops exactly behind the mark. A larger read could swallow the
    // start of a frame and shift every boundary the Reader computes afterwards.
    while (in.find("retry: 2000\n\n\r\n") == std::string::npos) {
        if (::recv(fd, &c, 1, 0) != 1) return 0;
        in.push_back(c);
    }
    return 0;
}

// Divides the answers counted by the time the whole fixed load took, 16 × 1000 requests including
// thread start. A failed connection or another status adds time but no answer, so it lowers the
// rate.
double ping_rate(std::uint16_t port, const std::string& request) {
    std::atomic<long> answers{0};
    auto t0 = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kPingClients; ++c) {
        clients.emplace_back([&] {
            char buf[1024];
            for (int i = 0; i < kPingsPerClient; ++i) {
                int fd = connect_loopback(port);
                if (fd < 0) continue;
                send_all(fd, request.data(), request.size());
                std::string in;
                // The end of an answer is the peer closing the connection; a server that kept it
                // open would block this client.
                for (;;) {
                    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                    if (n <= 0) break;
                    in.append(buf, static_cast<std::size_t>(n));
                }
                ::close(fd);
                if (in.compare(0, 12, "HTTP/1.1 204") == 0) answers.fetch_add(1);
            }
        });
    }
    for (auto& t : clients) t.join();
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    return static_cast<double>(answers.load()) / secs;
}

}  // namespace

int main() {
    NoFiles files;
    std::vector<std::string> frames;
    // Building the texts beforehand keeps that work out of the timed broadcasts.
    for (int i = 0; i < kWarmup + kFrames; ++i) frames.push_back(frame_text(i));
    const std::size_t wire = chunked_size(frames[0].size() + 7);  // "data:" + frame + "\n\n"

    // ---- LAN display server ----
    double lan_ping = 0;
    Percentiles lan{};
    {
        caisse::framework::Runtime runtime;  // the production runtime shape
        ld::LanSettings settings;
        settings.bind_address = "127.0.0.1";
        settings.route_probe = "127.0.0.1";
        ld::LanDisplay display(ld::LanDeps{
            runtime, [](const std::string&, const std::string&, const caisse::Json&) {}, files, {}, settings});
        caisse::Json args = {{"secret", kKey}, {"port", 0}};
        // The coroutine reaches display and args through this closure, so the closure has a name
        // and lives until block_on returns.
        auto started = [&]() -> boost::asio::awaitable<std::optional<caisse::Result<caisse::Json>>> {
            co_return co_await ld::lan_display_start(display, "main", args);
        };
        auto status = *runtime.block_on(started());
        if (!status.ok()) {
            std::fprintf(stderr, "start failed: %s\n", status.error().c_str());
            return 1;
        }
        const auto port = static_cast<std::uint16_t>((*status)["port"].get<int>());
        const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";

        std::vector<std::unique_ptr<Reader>> readers;
        for (int d = 0; d < kDisplays; ++d) {
            int fd = connect_loopback(port);
            std::string req =
                "GET /events?k=" + kKey + "&c=bench" + std::to_string(d) + " HTTP/1.1\r\n" + host + "\r\n";
            send_all(fd, req.data(), req.size());
            read_stream_head(fd);
            // The head has already been consumed, so the skip is 0 and counting begins with the
            // next chunk.
            readers.push_back(std::make_unique<Reader>(fd, 0, wire, kWarmup + kFrames));
        }
        while (display.status().clients.size() < kDisplays) std::this_thread::sleep_for(1ms);

        // The loop above has seen all eight clients registered, so frame 0 has its full audience;
        // a reader that missed it would leave measure waiting until the deadline.
        lan = measure(
            [&](int i) {
                auto r = ld::run_inline_lan_command(display, "lan_display_broadcast", "main", {{"frame", frames[i]}});
                if (!r.ok()) std::exit(1);
            },
            readers);
        // Ends the reader threads and closes the client side of the streams, so they do not
        // compete with the ping clients.
        readers.clear();

        lan_ping = ping_rate(port, "GET /ping?k=" + kKey + " HTTP/1.1\r\n" + host + "\r\n");
        display.stop();
    }

    // ---- reference: raw fan-out over loopback sockets ----
    Percentiles raw{};
    double raw_ping = 0;
    {
        Listener listener;
        std::vector<std::unique_ptr<Reader>> readers;
        std::vector<int> served;
        for (int d = 0; d < kDisplays; ++d) {
            // One thread can do both ends: the kernel completes the connection from the listen
            // queue before accept is called.
            int client = connect_loopback(listener.port);
            int server = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
            int one = 1;
            ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            served.push_back(server);
            readers.push_back(std::make_unique<Reader>(client, 0, wire, kWarmup + kFrames));
        }
        std::vector<std::string> wire_frames;
        for (const auto& f : frames) {
            char hex[32];
            // Builds the same chunk layout that chunked_size counts, so both halves can use the
            // same wire value.
            std::snprintf(hex, sizeof hex, "%zx\r\n", f.size() + 7);
            wire_frames.push_back(std::string(hex) + "data:" + f + "\n\n\r\n");
        }
        raw = measure(
            [&](int i) {
                // The sockets are served in turn, so the last one also waits for the seven sends
                // before it.
                for (int fd : served) send_all(fd, wire_frames[i].data(), wire_frames[i].size());
            },
            readers);
        readers.clear();
        for (int fd : served) ::close(fd);

        // A blocking accept loop answering a fixed 204 and closing.
        std::atomic<bool> stop{false};
        std::thread server([&] {
            const std::string answer = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
            char buf[2048];
            while (!stop) {
                // The 50 ms limit brings the loop back to the stop flag even when no client
                // connects; a plain accept would block the join below.
                pollfd p{listener.fd, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                std::string in;
                while (in.find("\r\n\r\n") == std::string::npos) {
                    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                    if (n <= 0) break;
                    in.append(buf, static_cast<std::size_t>(n));
                }
                send_all(fd, answer.data(), answer.size());
                ::shutdown(fd, SHUT_WR);
                // Waits for the client to close first. Closing with unread input could reset the
                // connection and cost the client its answer.
                while (::recv(fd, buf, sizeof buf, 0) > 0) {
                }
                ::close(fd);
            }
        });
        raw_ping = ping_rate(listener.port, "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        stop = true;
        server.join();
    }

    std::printf("LAN display broadcast: %d frames of %zu bytes to %d event streams (fan-out complete)\n", kFrames,
                kFrameBytes, kDisplays);
    std::printf("  %-34s %10s %10s\n", "", "p50 (us)", "p99 (us)");
    std::printf("  %-34s %10.1f %10.1f\n", "lan_display_broadcast", lan.p50_us, lan.p99_us);
    std::printf("  %-34s %10.1f %10.1f\n", "raw loopback fan-out (reference)", raw.p50_us, raw.p99_us);
    // The two ratios point in opposite directions: this one compares times, so above 1 the LAN
    // server is slower, while the ping ratio compares rates, so there below 1 means slower.
    std::printf("  %-34s %10.2f %10.2f\n", "ratio (lan / raw)", lan.p50_us / raw.p50_us, lan.p99_us / raw.p99_us);
    std::printf("/ping with %d concurrent clients, one connection per request\n", kPingClients);
    std::printf("  %-34s %10.0f answers/s\n", "LAN display server", lan_ping);
    std::printf("  %-34s %10.0f answers/s\n", "blocking fixed-204 server (ref.)", raw_ping);
    std::printf("  %-34s %10.2f\n", "ratio (lan / reference)", lan_ping / raw_ping);
    return 0;
}
