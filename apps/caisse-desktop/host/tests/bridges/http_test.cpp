/*
 * Runs the HTTP bridge against a small server inside the test process, so requests use real
 * sockets but stay on loopback. A request takes several steps joined by handles: `fetch` checks it
 * and gives a rid, `send` performs it and gives the response with a second rid, and `read_body` or
 * `cancel_body` uses up that one. The server picks its behaviour from the path, with redirects and
 * endless bodies among the choices, and the tests judge scope, cancelling and shutdown by the
 * answers.
 */
#include "bridges/http.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bridges/support.hpp"
#include "support.hpp"

namespace caisse::bridges::testing {
namespace {

// A tiny HTTP/1.1 server on 127.0.0.1, one request per connection.
class LoopbackServer {
public:
    // The port is left at 0, so the system picks a free one and getsockname reads it back; test
    // runs side by side do not collide. The thread starts last, when the socket is already
    // listening, so a test can connect as soon as the constructor returns.
    LoopbackServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
            throw std::runtime_error("cannot listen on loopback");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: stop_ tells the loops to end, shutting the socket down wakes the blocked
    // accept, and only then can join return.
    ~LoopbackServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

private:
    void serve() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            // Each connection gets its own thread, so a long /slow or /trickle answer does not
            // keep others from being accepted.
            std::thread([this, c] {
                answer(c);
                ::close(c);
            }).detach();
        }
    }

    // Reads the whole request before answering: first up to the blank line, then as many body
    // bytes as Content-Length announces. A connection that ends early gets no answer.
    void answer(int c) {
        std::string req;
        char buf[4096];
        std::size_t head_end = std::string::npos;
        while ((head_end = req.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            req.append(buf, static_cast<std::size_t>(n));
        }
        std::size_t length = 0;
        // 16 is the length of "Content-Length: "; stoul then stops at the line's end. Without the
        // header, the body counts as empty.
        if (auto at = req.find("Content-Length: "); at != std::string::npos) length = std::stoul(req.substr(at + 16));
        while (req.size() < head_end + 4 + length) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            req.append(buf, static_cast<std::size_t>(n));
        }
        const std::string method = req.substr(0, req.find(' '));
        // For "GET /hello HTTP/1.1" the path starts at 4 and the next space is at 10, so its
        // length is 10 - 3 - 1 = 6.
        const std::string path = req.substr(method.size() + 1, req.find(' ', method.size() + 1) - method.size() - 1);
        const std::string body = req.substr(head_end + 4, length);
        // Extra headers must each end in their own CRLF, because the blank line that closes the
        // head is added right after them.
        auto reply = [c](const std::string& status, const std::string& headers, const std::string& body) {
            std::string out = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n" + headers + "\r\n" + body;
            ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
        };
        if (path == "/hello") return reply("200 OK", "X-Test: yes\r\n", "hello");
        if (path == "/missing") return reply("404 Not Found", "", "nope");
        // Sends the received method back as a header and the body unchanged, which lets a test see
        // what really went over the wire.
        if (path == "/echo") return reply("200 OK", "X-Method: " + method + "\r\n", body);
        if (path == "/hop") return reply("302 Found", "Location: /hello\r\n", "");
        if (path == "/see-other") return reply("303 See Other", "Location: /echo\r\n", "");
        if (path == "/away")
            return reply("302 Found", "Location: http://localhost:" + std::to_string(port_) + "/hello\r\n", "");
        // 100 bytes at one per 50 ms take about five seconds, long enough to cancel in the middle
        // of the body.
        if (path == "/slow") {
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
            ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
            for (int i = 0; i < 100 && !stop_; ++i) {
                if (::send(c, "x", 1, MSG_NOSIGNAL) < 0) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return;
        }
        if (path == "/trickle") {
            // A server that never finishes: two bytes every half second.
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";
            ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
            // Set once the head has been sent, so a test that sees it knows its request has
            // reached the server.
            trickling = true;
            // At about four bytes a second, the announced million would take days. MSG_NOSIGNAL
            // turns a closed peer into a failed send, which ends the loop, instead of a signal
            // that would kill the test process.
            while (!stop_ && ::send(c, "xx", 2, MSG_NOSIGNAL) == 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return;
        }
        reply("500 Internal Server Error", "", "");
    }

public:
    // Atomic because a connection thread writes it while the test thread polls it.
    std::atomic<bool> trickling{false};

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Members are destroyed in reverse order, so the bridge and then the runtime are gone before the
// server stops.
class Http : public ::testing::Test {
protected:
    Answer http(const std::string& op, Json args) { return call(bridge, op, std::move(args), scopes); }

    // fetch + send; the response, or the failure of either step.
    Answer request(Json args) {
        auto rid = http("fetch", std::move(args));
        if (!rid.ok) return rid;
        return http("send", {{"rid", rid.value}});
    }

    // Uses up the response's body handle, so it can be called only once for each response.
    std::string body_of(const Answer& response) {
        auto body = http("read_body", {{"rid", response.value["rid"]}});
        EXPECT_TRUE(body.ok) << body.value;
        auto bytes = base64_decode(body.value.get<std::string>());
        return std::string(bytes->begin(), bytes->end());
    }

    LoopbackServer server;
    framework::Runtime runtime{1, 2};
    HttpBridge bridge{runtime, std::make_shared<ResourceTable>()};
    // Any port is allowed, as the server's changes from run to run, but the host must be written
    // 127.0.0.1. The name localhost falls outside, and the refusal tests rely on that.
    std::vector<framework::Scope> scopes{{{Json{{"url", "http://127.0.0.1:*"}}}, {}}};
};

TEST_F(Http, FetchesStatusHeadersAndBody) {
    auto r = request({{"url", server.base() + "/hello"}});
    ASSERT_TRUE(r.ok) << r.value;
    EXPECT_EQ(r.value["status"], 200);
    EXPECT_EQ(r.value["statusText"], "OK");
    EXPECT_EQ(r.value["url"], server.base() + "/hello");
    EXPECT_NE(std::find(r.value["headers"].begin(), r.value["headers"].end(), Json::array({"X-Test", "yes"})),
              r.value["headers"].end());
    EXPECT_EQ(body_of(r), "hello");
    // The body handle is spent once read.
    EXPECT_FALSE(http("read_body", {{"rid", r.value["rid"]}}).ok);

    // An error status is still a successful request: the page gets the 404 to judge for itself.
    auto missing = request({{"url", server.base() + "/missing"}});
    ASSERT_TRUE(missing.ok) << missing.value;
    EXPECT_EQ(missing.value["status"], 404);
    EXPECT_EQ(missing.value["statusText"], "Not Found");
    EXPECT_TRUE(http("cancel_body", {{"rid", missing.value["rid"]}}).ok);
}

TEST_F(Http, SendsMethodHeadersAndBody) {
    // The length of 9 counts seven bytes of JSON, a NUL and 0xFF, so the body is shown to pass
    // through as binary.
    const std::string payload("{\"a\":1}\0\xff", 9);
    auto r = request({{"url", server.base() + "/echo"},
                      {"method", "put"},
                      {"headers", Json::array({Json::array({"Content-Type", "application/json"})})},
                      {"data", base64_encode(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size())}});
    ASSERT_TRUE(r.ok) << r.value;
    EXPECT_NE(std::find(r.value["headers"].begin(), r.value["headers"].end(), Json::array({"X-Method", "PUT"})),
              r.value["headers"].end());
    EXPECT_EQ(body_of(r), payload);
    // A line break in a header value would let a page add headers of its own; the request is
    // refused at `fetch`, before anything is sent.
    EXPECT_FALSE(http("fetch", {{"url", server.base() + "/echo"},
                                {"headers", Json::array({Json::array({"X-A", "1\r\nX-B: 2"})})}})
                     .ok);
}

TEST_F(Http, FollowsRedirectsOnlyWithinTheScope) {
    auto hop = request({{"url", server.base() + "/hop"}});
    ASSERT_TRUE(hop.ok) << hop.value;
    EXPECT_EQ(hop.value["url"], server.base() + "/hello");
    EXPECT_EQ(body_of(hop), "hello");

    // After a 303 the POST is repeated as a GET, which /echo reports in X-Method.
    auto see_other =
        request({{"url", server.base() + "/see-other"}, {"method", "POST"}, {"data", base64_encode({1, 2})}});
    ASSERT_TRUE(see_other.ok) << see_other.value;
    EXPECT_NE(std::find(see_other.value["headers"].begin(), see_other.value["headers"].end(),
                        Json::array({"X-Method", "GET"})),
              see_other.value["headers"].end());

    // The first address is in scope and the redirect's target is not, so each hop has to be
    // checked, not just the address the page gave.
    auto away = request({{"url", server.base() + "/away"}});
    EXPECT_EQ(away.value, "forbidden url: http://localhost:" + std::to_string(server.port()) + "/hello");

    // With no redirections allowed, the 302 itself is the answer rather than an error.
    auto kept = request({{"url", server.base() + "/hop"}, {"maxRedirections", 0}});
    EXPECT_EQ(kept.value["status"], 302);
}

TEST_F(Http, RefusesAddressesOutsideTheScope) {
    EXPECT_EQ(http("fetch", {{"url", "http://localhost:" + std::to_string(server.port()) + "/hello"}}).value,
              "forbidden url: http://localhost:" + std::to_string(server.port()) + "/hello");
    // The same address that works elsewhere is forbidden when the request carries no scopes.
    EXPECT_EQ(call(bridge, "fetch", {{"url", server.base() + "/hello"}}, {}).value,
              "forbidden url: " + server.base() + "/hello");
}

TEST_F(Http, StoppingTheRuntimeEndsARequestInFlight) {
    auto rid = http("fetch", {{"url", server.base() + "/trickle"}});
    ASSERT_TRUE(rid.ok);
    framework::Responder ignored([](Json) {}, [](std::string) {});
    // Calls the bridge directly with a responder that drops the answer, so that the test can go on
    // while the transfer is still running.
    bridge.handle({"send", {{"rid", rid.value}}, "main", scopes, ignored, nullptr});
    // Waits up to five seconds for the transfer to begin; shutting down earlier would not test a
    // request in flight.
    for (int i = 0; i < 500 && !server.trickling; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(server.trickling);
    // The till is closing: the transfer gives up instead of holding the pool.
    EXPECT_TRUE(runtime.shutdown(std::chrono::seconds(5)));
}

TEST_F(Http, CancelStopsARequestInFlight) {
    auto rid = http("fetch", {{"url", server.base() + "/slow"}});
    ASSERT_TRUE(rid.ok);
    // The main thread waits in `send` for the answer, so the cancel has to come from a second
    // thread. The 200 ms delay gives the request time to reach the body.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(http("cancel", {{"rid", rid.value}}).ok);
    });
    auto r = http("send", {{"rid", rid.value}});
    canceller.join();
    EXPECT_EQ(r.value, "request cancelled");

    // Cancelling before `send` uses up the handle as well, so the later `send` fails.
    auto unsent = http("fetch", {{"url", server.base() + "/hello"}});
    EXPECT_TRUE(http("cancel", {{"rid", unsent.value}}).ok);
    EXPECT_FALSE(http("send", {{"rid", unsent.value}}).ok);
}

}  // namespace
}  // namespace caisse::bridges::testing
