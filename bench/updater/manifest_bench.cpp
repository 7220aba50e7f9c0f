// Update check benchmark (not a test): peak memory and time of one check
// against a loopback release host whose manifest is 50 MB, with and without
// a Content-Length, next to the same check of an ordinary manifest. Each
// case runs in a child process of its own, so its peak resident size
// (VmHWM) is its own.

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "framework/runtime.hpp"
#include "updater/install.hpp"
#include "updater/updater.hpp"

namespace up = caisse::updater;
using Clock = std::chrono::steady_clock;

namespace {

// Measures how far one update check raises the peak memory and how long it takes, for a small
// manifest and for a huge one with and without a declared length. main builds the bodies, and
// run_case forks a child that holds both the loopback server and the updater. vm_kib reads a
// figure from the process status, in KiB, or gives -1 when no line starts with the field. The
// first reading is taken after the server has its copy of the body, so the growth leaves that copy
// out.
long vm_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// Answers every connection with `body` and closes; one thread, blocking.
class Server {
public:
    // The socket listens and the port is known before the thread starts, so url() is valid at once
    // and an early connection waits in the queue.
    Server(std::string body, bool send_length) : body_(std::move(body)), send_length_(send_length) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { loop(); });
    }
    // Shutting down the listening socket makes a blocked accept fail on Linux, which ends the loop
    // so that the join can return.
    ~Server() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/caisse/latest.json"; }

private:
    void loop() {
        while (!stop_) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            // The request is read but not examined, so every path gets the same body.
            char buf[4096];
            (void)::recv(c, buf, sizeof buf, 0);
            std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
            // Without this header the body ends where the connection closes, so the client cannot
            // know the size in advance.
            if (send_length_) head += "Content-Length: " + std::to_string(body_.size()) + "\r\n";
            head += "\r\n";
            send_all(c, head);
            send_all(c, body_);
            ::close(c);
        }
    }
    static void send_all(int fd, const std::string& s) {
        for (std::size_t at = 0; at < s.size();) {
            // A large body goes out in many partial sends. A client that hangs up early makes send
            // fail, which ends the transfer without a signal.
            ssize_t n = ::send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<std::size_t>(n);
        }
    }
    std::string body_;
    bool send_length_;
    int fd_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Folds the outcome into one text for the result line: "answered", or the error message.
boost::asio::awaitable<std::optional<std::string>> check(up::Updater& updater) {
    auto r = co_await updater.check();
    co_return r ? std::string("answered") : r.error();
}

// In a child: one check; prints the peak growth and the time.
void run_case(const char* name, const std::string& body, bool send_length) {
    // Text still buffered at the fork would exist in both processes and be printed twice.
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid != 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return;
    }
    Server server(body, send_length);
    caisse::framework::Runtime runtime(2, 2);
    up::LinuxInstallerLauncher launcher;
    up::UpdaterSettings s;
    s.endpoints = {server.url()};
    auto updater = up::Updater::create(runtime, s, launcher, "/nonexistent");
    const long before = vm_kib("VmHWM:");
    const auto t0 = Clock::now();
    auto outcome = runtime.block_on(check(*updater));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const long after = vm_kib("VmHWM:");
    // The readings are in KiB, so a growth of 51200 prints as 50.0 MiB.
    std::printf("%-34s peak +%7.1f MiB  %8.1f ms  %s\n", name, (after - before) / 1024.0, ms,
                outcome ? outcome->substr(0, 60).c_str() : "?");
    std::fflush(stdout);
    // Leaves without running destructors or returning to main, where the child would go on to the
    // remaining cases. This exit does not promise to flush stdio, hence the flush before it.
    std::_Exit(0);
}

}  // namespace

int main() {
    const std::string ordinary = R"({"version":"1.115.0","notes":"Faster receipts","pub_date":"2025-03-01T10:00:00Z",)"
                                 R"("platforms":{"linux-x86_64":{"url":"http://127.0.0.1:1/p","signature":"c2ln"}}})";
    std::string huge = ordinary;
    // Inserts before the last brace, so the padding becomes one more top-level member and the text
    // remains valid JSON.
    huge.insert(huge.size() - 1, ",\"pad\":\"" + std::string(50'000'000, 'x') + "\"");
    std::printf("one update check, loopback release host (reference: an ordinary manifest)\n");
    run_case("ordinary manifest (reference)", ordinary, true);
    run_case("50 MB manifest with its length", huge, true);
    run_case("50 MB manifest without a length", huge, false);
    return 0;
}
