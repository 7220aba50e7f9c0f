// The HTTP protocol and the connection rules over real loopback sockets.

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/descriptors.hpp"
#include "lan_display/http.hpp"
#include "support.hpp"

namespace ld = caisse::lan_display;
using caisse::Json;
using lan_test::Harness;
using lan_test::HarnessOptions;
using lan_test::HttpAnswer;
using lan_test::kKey;
using lan_test::request;
using lan_test::StreamClient;
using lan_test::TestClient;
using namespace std::chrono_literals;

namespace {

// Each test gets its own running server, as the fixture is built anew for every TEST_F. Derived
// fixtures pass other limits through the constructor, before the server starts.
class LanServer : public ::testing::Test {
protected:
    // ASSERT macros can't be used in a constructor, so a failed start throws. That fails the test
    // before its body runs against a server that isn't there. The port is read after the start
    // because the harness reports the one in use.
    explicit LanServer(HarnessOptions o = {}) : h(std::move(o)) {
        auto r = h.start();
        if (!r.ok()) throw std::runtime_error(r.error());
        port = h.port();
    }
    // Each exchange opens a new connection, since the server closes it after one answer.
    HttpAnswer send(const std::string& raw) {
        TestClient c(port);
        return c.exchange(raw);
    }
    HttpAnswer get(const std::string& target, const std::vector<std::string>& headers = {}) {
        return send(request("GET", target, port, headers));
    }
    HttpAnswer post_send(const std::string& body, const std::vector<std::string>& headers) {
        return send(request("POST", "/send", port, headers, body));
    }
    // Origin tests need this exact text in both headers, because the origin is compared with the
    // Host that was sent.
    std::string host() const { return "127.0.0.1:" + std::to_string(port); }

    Harness h;
    std::uint16_t port = 0;
};

// Counting Cache-Control catches a route that adds its own value next to a default one: the
// browser would then receive two.
void expect_security_headers(const HttpAnswer& a, const std::string& cache) {
    EXPECT_EQ(a.header("referrer-policy"), "no-referrer");
    EXPECT_EQ(a.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(a.header("x-frame-options"), "DENY");
    EXPECT_EQ(a.header("cache-control"), cache);
    EXPECT_EQ(a.headers.count("cache-control"), 1u);
}

}  // namespace

// A malformed path gives 404 before the method is looked at, so PUT on "/assets/../x" is 404 while
// PUT on "/ping" is 405. The Allow value is the same for every 405, also on routes that take just
// one of the two methods.
TEST_F(LanServer, RoutesAndStatuses) {
    struct Case {
        std::string method, target;
        int status;
        std::optional<std::string> allow;
    };
    const std::string k = "k=" + kKey;
    const Case cases[] = {
        {"GET", "/ping?" + k, 204, {}},
        {"GET", "/ping", 401, {}},
        {"GET", "/ping?k=", 401, {}},
        {"GET", "/ping?k=" + kKey + "x", 401, {}},
        {"GET", "/ping?x=1&" + k, 204, {}},
        {"GET", "/ping?kk=" + kKey, 401, {}},
        {"GET", "/send", 405, "GET, POST"},
        {"GET", "/pair", 405, "GET, POST"},
        {"POST", "/", 405, "GET, POST"},
        {"POST", "/ecran", 405, "GET, POST"},
        {"POST", "/ping", 405, "GET, POST"},
        {"POST", "/events", 405, "GET, POST"},
        {"POST", "/elsewhere", 404, {}},
        {"PUT", "/ping", 405, "GET, POST"},
        {"DELETE", "/flags/FR.svg", 405, "GET, POST"},
        {"PUT", "/assets/../x", 404, {}},
        {"GET", "/a//b", 404, {}},
        {"GET", "/x%20y", 404, {}},
        {"GET", "/" + std::string(256, 'a'), 404, {}},
        {"GET", "/Ping", 404, {}},
        {"GET", "/index.html", 404, {}},
        {"GET", "/display-assets.json", 404, {}},
        {"GET", "/assets/main-DEAy--HD.js", 404, {}},
        {"GET", "/assets/display-BASVPsXo.js.map", 404, {}},
        {"GET", "/flags/FR.svg?x=1", 200, {}},
        {"GET", "*", 404, {}},
        {"GET", "http://127.0.0.1/ping?" + k, 400, {}},
    };
    for (const auto& c : cases) {
        auto a = send(request(c.method, c.target, port));
        EXPECT_EQ(a.status, c.status) << c.method << " " << c.target;
        // An empty optional in the table means that the header must be absent, so a stray Allow on
        // a 404 or 401 fails as well.
        EXPECT_EQ(a.header("allow"), c.allow) << c.method << " " << c.target;
        // Apart from the served file, none of these answers may carry a body.
        if (c.status != 200) {
            EXPECT_TRUE(a.body.empty()) << c.target;
        }
    }

    // The root is tested apart from the table because its answer also needs a Location.
    auto root = get("/");
    EXPECT_EQ(root.status, 302);
    EXPECT_EQ(root.header("location"), "/ecran");
}

// A bare word such as "ping" is taken as a path without its slash and gets 404, even with the
// right key, and it is not repaired into "/ping". A target that holds an authority, or a full URL,
// is a bad request and gets 400.
TEST_F(LanServer, ATargetWithoutSchemeOrAuthorityIsAPath) {
    struct Case {
        std::string method, target;
        int status;
    };
    const Case cases[] = {
        {"GET", "ping", 404},
        {"GET", "ping?k=" + kKey, 404},
        {"PUT", "ping", 404},
        {"GET", "ecran", 404},
        {"GET", "127.0.0.1:" + std::to_string(port), 400},
        {"GET", "http://127.0.0.1/ping", 400},
    };
    for (const auto& c : cases) EXPECT_EQ(send(request(c.method, c.target, port)).status, c.status) << c.target;
}

TEST_F(LanServer, ItsSocketsDoNotOutliveARestart) {
    // The listening socket and a tablet's open stream: both are the server's
    // descriptors whose local port is the server's port.
    StreamClient tablet(port, "k=" + kKey + "&c=tabA");
    // Once the stream has opened, the server has accepted the connection, so its descriptor exists
    // before the scan starts.
    ASSERT_TRUE(tablet.opened());
    int found = 0;
    // Server and test share one process, so this Linux directory also lists the tablet's own end
    // of the stream. That end has another local port and is filtered out below.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in local{};
        socklen_t len = sizeof local;
        // getsockname fails on descriptors that aren't sockets, such as files, and these are
        // skipped. The port is in network byte order and needs ntohs before the comparison.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != port)
            continue;
        ++found;
        // Without close-on-exec, a program started from this process would inherit the socket and
        // could keep the port in use after the server has closed it.
        EXPECT_TRUE(caisse::framework::is_close_on_exec(fd)) << "descriptor " << fd;
    }
    // The exact count keeps the test from passing when the loop has matched nothing.
    EXPECT_EQ(found, 2);
}

// Refusals, empty answers, the page and files are each checked, since a header set on one path
// through the server could be missing on another.
TEST_F(LanServer, EverythingCarriesTheSecurityHeaders) {
    auto missing = get("/nothing-here");
    EXPECT_EQ(missing.status, 404);
    expect_security_headers(missing, "no-store");
    EXPECT_TRUE(missing.header("date").has_value());
    EXPECT_EQ(missing.header("connection"), "close");

    expect_security_headers(get("/ping?k=" + kKey), "no-store");

    auto page = get("/ecran");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
    // The nonce in the policy has to equal the one in the markup checked next; a browser would
    // otherwise refuse the page's inline style.
    EXPECT_EQ(page.header("content-security-policy"), "default-src 'self'; style-src 'nonce-n0nce'");
    EXPECT_NE(page.body.find("nonce=\"n0nce\""), std::string::npos);
    expect_security_headers(page, "no-store");

    // Files keep their own caching.
    expect_security_headers(get("/assets/display-BASVPsXo.js"), "public, max-age=31536000, immutable");
    expect_security_headers(get("/flags/FR.svg"), "no-cache");
}

TEST_F(LanServer, HostAndOriginChecks) {
    // Builds the request by hand so that a case can leave Host out or send it twice. The key is
    // right throughout, so a refusal comes from the headers.
    auto raw = [&](const std::vector<std::string>& headers) {
        std::string r = "GET /ping?k=" + kKey + " HTTP/1.1\r\n";
        for (const auto& x : headers) r += x + "\r\n";
        return send(r + "\r\n").status;
    };
    // A missing or repeated Host is a malformed request, 400. A single Host that breaks the
    // address rule is understood but refused, 403.
    EXPECT_EQ(raw({}), 400);
    EXPECT_EQ(raw({"Host: a", "Host: b"}), 400);
    EXPECT_EQ(raw({"Host: till.local:47815"}), 403);
    EXPECT_EQ(raw({"Host: 127.0.0.01"}), 403);
    // The Host doesn't have to be the address the client connected to: LOCALHOST and [::1] pass on
    // form alone.
    EXPECT_EQ(raw({"Host: LOCALHOST"}), 204);
    EXPECT_EQ(raw({"Host: [::1]:47815"}), 204);
    EXPECT_EQ(raw({"Host: " + host(), "Origin: http://" + host()}), 204);
    EXPECT_EQ(raw({"Host: " + host(), "Origin: http://127.0.0.1"}), 403);
    EXPECT_EQ(raw({"Host: " + host(), "Origin: https://" + host()}), 403);
    EXPECT_EQ(raw({"Host: " + host(), "Origin: HTTP://" + host()}), 403);
    EXPECT_EQ(raw({"Host: " + host(), "Origin: null"}), 403);
    // Two equal Origin fields are refused, as a repeated header counts as invalid even when both
    // values would pass. No Origin at all is accepted, as the cases above show.
    EXPECT_EQ(raw({"Host: " + host(), "Origin: http://" + host(), "Origin: http://" + host()}), 403);
    // The host check comes before the path check, and that before the method.
    EXPECT_EQ(send("PUT /a//b HTTP/1.1\r\nHost: till.local\r\n\r\n").status, 403);
}

// The event carries the body as the text that was received, not as a parsed object, so unknown
// members such as "extra" reach the till unchanged. A text/plain content type doesn't matter.
TEST_F(LanServer, SendDeliversTheBodyAsTextToTheTill) {
    const std::string body = R"({"v":1,"type":"hello","extra":{"a":1}})";
    auto a = post_send(body, {"X-Display-Key: " + kKey, "X-Display-Client: tab-1", "Content-Type: text/plain"});
    EXPECT_EQ(a.status, 204);
    // The test doesn't count on the event being logged by the time the 204 arrives, so it waits
    // before it reads the last one.
    ASSERT_TRUE(h.events.wait_for([](const auto& ev) { return !ev.empty(); }));
    auto ev = h.events.all().back();
    EXPECT_EQ(ev.label, "main");
    EXPECT_EQ(ev.name, "customer-display:lan-to-till");
    EXPECT_EQ(ev.payload, Json({{"client", "tab-1"}, {"body", body}}));
}

// The checks run in order: key, then client id, then message. A wrong key with a bad id therefore
// gives 401, and the caller learns nothing about the id.
TEST_F(LanServer, SendRefusals) {
    const std::string hello = R"({"v":1,"type":"hello"})";
    const std::string key = "X-Display-Key: " + kKey;
    const std::string client = "X-Display-Client: tab-1";
    struct Case {
        std::string body;
        std::vector<std::string> headers;
        int status;
    };
    // The \xff stands in an ordinary literal of its own because raw strings don't process escapes.
    // That byte is not valid UTF-8, so the body is refused although its JSON shape is right. The
    // last row is 16 KiB plus one byte and gets 413 instead of 400.
    const Case cases[] = {
        {hello, {client}, 401},
        {hello, {"X-Display-Key: wrong", client}, 401},
        {hello, {"X-Display-Key: wrong", "X-Display-Client: a.b"}, 401},  // the key comes first
        {hello, {key}, 400},
        {hello, {key, "X-Display-Client: " + std::string(65, 'a')}, 400},
        {hello, {key, "X-Display-Client: a.b"}, 400},
        {R"({"v":1,"type":"snapshot"})", {key, client}, 400},
        {R"({"v":1.0,"type":"hello"})", {key, client}, 400},
        {R"({"v":1,"type":"hello","s":")"
         "\xff"
         R"("})",
         {key, client},
         400},
        {"", {key, client}, 400},
        {std::string(16385, ' '), {key, client}, 413},
    };
    for (const auto& c : cases) EXPECT_EQ(post_send(c.body, c.headers).status, c.status) << c.body.substr(0, 40);
    // No refused message may reach the till, whatever status it got.
    EXPECT_EQ(h.events.count("customer-display:lan-to-till"), 0u);
}

TEST_F(LanServer, SendRefusesDeeplyNestedMessages) {
    const std::vector<std::string> headers{"X-Display-Key: " + kKey, "X-Display-Client: tab-1"};
    // The result has one level more than the argument: the outer object plus the arrays, each
    // opened and closed so that the JSON is well formed.
    auto nested = [](std::size_t levels) {
        return R"({"v":1,"type":"hello","x":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
    };
    struct Case {
        std::size_t levels;
        int status;
    };
    // The object itself is one level.
    const Case cases[] = {{ld::max_message_depth - 1, 204}, {ld::max_message_depth, 400}, {8000, 400}};
    for (const auto& c : cases) EXPECT_EQ(post_send(nested(c.levels), headers).status, c.status) << c.levels;
    // One event, from the single row that was accepted.
    EXPECT_EQ(h.events.count("customer-display:lan-to-till"), 1u);
}

TEST_F(LanServer, BodyLimitsAndTheBodyDeadline) {
    // The head stops before the blank line, so each case below can add its own framing header.
    const std::string head =
        "POST /send HTTP/1.1\r\nHost: " + host() + "\r\nX-Display-Key: " + kKey + "\r\nX-Display-Client: tab\r\n";
    // A declared length over the limit is refused before any body byte.
    auto declared = send(head + "Content-Length: 20000\r\n\r\n");
    EXPECT_EQ(declared.status, 413);

    // A chunked body that passes the limit.
    std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hexadecimal: 1000 is 4096 bytes, so five chunks make 20480. No length is
    // declared, so the limit has to be noticed while the body is being read.
    for (int i = 0; i < 5; ++i) chunked += "1000\r\n" + std::string(4096, ' ') + "\r\n";
    chunked += "0\r\n\r\n";
    EXPECT_EQ(send(chunked).status, 413);

    // A body that stops arriving: 408 after the body deadline.
    TestClient stalled(port);
    // Seven of the 100 promised bytes are sent and the connection stays open, so the server can't
    // take the silence for the end of the body.
    stalled.send(head + "Content-Length: 100\r\n\r\n{\"v\":1,");
    // The comma makes the read finish before received() is taken; the other way round the answer
    // could be parsed while still empty.
    auto a = TestClient::parse((stalled.read_to_end(), stalled.received()));
    EXPECT_EQ(a.status, 408);

    // A chunked body under the limit is delivered.
    std::string small = head + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string hello = R"({"v":1,"type":"bye"})";
    char size[8];
    // The size goes out in hexadecimal: this body has 20 bytes, written as "14". A decimal "20"
    // would announce 32 bytes.
    std::snprintf(size, sizeof size, "%zx", hello.size());
    small += std::string(size) + "\r\n" + hello + "\r\n0\r\n\r\n";
    EXPECT_EQ(send(small).status, 204);
}

TEST_F(LanServer, PairingOverHttp) {
    // Reads the counter of failed attempts from the running hub, so the test can tell refusals
    // that count from those that don't, although all of them answer 403.
    auto count = [&] { return h.display.running_hub()->with_state([](auto& s) { return s.failed_attempts; }); };
    auto pair = [&](const std::string& body) { return send(request("POST", "/pair", port, {}, body)); };

    EXPECT_EQ(pair(R"({"code":"123456"})").status, 403);  // nothing open: not counted
    EXPECT_EQ(count(), 0u);

    auto code = (*h.inline_command("lan_display_open_pairing"))["code"].get<std::string>();
    // The 290 digits and the JSON around them make 301 bytes. A body of that size is turned away
    // before it counts as an attempt.
    EXPECT_EQ(pair(R"({"code":")" + std::string(290, '1') + "\"}").status, 403);  // over 256 bytes
    EXPECT_EQ(count(), 0u);
    // A body without a code, or one that isn't JSON, uses up an attempt just as a wrong code
    // would.
    EXPECT_EQ(pair("{}").status, 403);
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(pair("not json").status, 403);
    EXPECT_EQ(count(), 2u);

    // Two failed attempts don't close the pairing: the right code still works after them.
    auto ok = pair(R"({"code":")" + code + "\"}");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.header("content-type"), "application/json");
    EXPECT_EQ(ok.body, R"({"secret":")" + kKey + "\"}");
    // The body holds the display key, so no cache may keep it.
    EXPECT_EQ(ok.header("cache-control"), "no-store");
    EXPECT_EQ(pair(R"({"code":")" + code + "\"}").status, 403);  // one code, one display
}

TEST_F(LanServer, OneRequestPerConnection) {
    TestClient c(port);
    // Both requests go out in one write, so the second is already waiting when the first is
    // answered. It must be dropped with the connection.
    c.send(request("GET", "/ping?k=" + kKey, port) + request("GET", "/ping?k=" + kKey, port));
    c.read_to_end();
    EXPECT_TRUE(c.eof());
    std::size_t answers = 0;
    // Counts status lines. Moving one past each match keeps find from returning the same one
    // again.
    for (std::size_t at = 0; (at = c.received().find("HTTP/1.1 ", at)) != std::string::npos; ++at) ++answers;
    EXPECT_EQ(answers, 1u);
}

TEST_F(LanServer, HeadTimeoutAndOversizedHeadsCloseWithoutRouting) {
    TestClient silent(port);
    // A client that sends nothing is closed without a byte, not even an error answer.
    EXPECT_TRUE(silent.read_to_end(2000ms));
    EXPECT_TRUE(silent.received().empty());

    // A head that trickles in past the head time-out never reaches the router.
    TestClient trickle(port);
    const std::string req = request("GET", "/events?k=" + kKey + "&c=trickle", port);
    // Bytes keep arriving every 20 ms, so a time-out that started afresh on each byte would let
    // this request through. The head has one deadline as a whole.
    for (char ch : req) {
        // Sending fails once the server has closed the connection; that is the expected way out
        // and not an error.
        if (!trickle.send(std::string(1, ch))) break;
        std::this_thread::sleep_for(20ms);
        if (!trickle.read_some(0ms)) break;
    }
    trickle.read_to_end(1000ms);
    EXPECT_EQ(trickle.received().find("200"), std::string::npos);
    // No clients event means that the request never registered a display, which is stronger than
    // not seeing a 200.
    EXPECT_EQ(h.events.count("customer-display:lan-clients"), 0u);

    TestClient huge(port);
    // The padding alone is 9000 bytes. The connection has to end without the request being
    // answered as a ping.
    huge.send("GET /ping HTTP/1.1\r\nHost: " + host() + "\r\nX-Pad: " + std::string(9000, 'a') + "\r\n\r\n");
    EXPECT_TRUE(huge.read_to_end());
    EXPECT_EQ(huge.received().find("204"), std::string::npos);
}

namespace {
// The head time-out is far longer than the plain lifetime, so when a silent connection closes
// early it must be the lifetime that ended it.
class LongHead : public LanServer {
protected:
    // Static because it is called to build the base class, before this object exists.
    static HarnessOptions options() {
        HarnessOptions o;
        o.limits.header_timeout = 5000ms;
        o.limits.plain_lifetime = 300ms;
        return o;
    }
    LongHead() : LanServer(options()) {}
};

// Both deadlines are long here, so idle connections keep their places until a test closes them and
// a freed place can't come from a timer.
class Limits : public LanServer {
protected:
    static HarnessOptions options() {
        HarnessOptions o;
        o.limits.header_timeout = 5000ms;
        o.limits.plain_lifetime = 10000ms;
        return o;
    }
    Limits() : LanServer(options()) {}

    // Connections that send nothing still take a place each. They stay open as long as the vector
    // holds them, and clearing it closes them.
    std::vector<std::unique_ptr<TestClient>> idle(int n) {
        std::vector<std::unique_ptr<TestClient>> out;
        for (int i = 0; i < n; ++i) out.push_back(std::make_unique<TestClient>(port));
        return out;
    }
    // Each display gets its own id; with a shared one, every new stream would replace the one
    // before it.
    std::vector<std::unique_ptr<StreamClient>> displays(int n, const std::string& prefix) {
        std::vector<std::unique_ptr<StreamClient>> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(std::make_unique<StreamClient>(port, "k=" + kKey + "&c=" + prefix + std::to_string(i)));
            EXPECT_TRUE(out.back()->opened());
        }
        return out;
    }
    // Closed by the server without a byte, or still open.
    static bool refused(TestClient& c) { return c.read_to_end(300ms) && c.received().empty(); }
};
}  // namespace

TEST_F(LongHead, PlainLifetimeEndsAConnectionWhateverItIsDoing) {
    auto t0 = std::chrono::steady_clock::now();
    TestClient silent(port);
    ASSERT_TRUE(silent.read_to_end(3000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 3000ms);  // well before the 5 s head time-out

    // An event stream outlives it.
    StreamClient stream(port, "k=" + kKey + "&c=long");
    ASSERT_TRUE(stream.opened());
    // More than twice the plain lifetime of 300 ms, so a stream still bound by it would be gone by
    // now.
    std::this_thread::sleep_for(700ms);
    EXPECT_FALSE(stream.raw().eof());
    stream.raw().read_some(10ms);
    EXPECT_FALSE(stream.raw().eof());
    h.broadcast("{}");
    // The retry chunk sent on opening is the first, the broadcast the second. Receiving it shows
    // that the stream is still served and not merely left open.
    EXPECT_TRUE(stream.wait_chunks(2));
}

TEST_F(Limits, SixteenPlainThenOverflowOnlyForEventStreams) {
    // These fill all sixteen plain places, so the connections opened next are admitted as
    // overflow.
    auto plain = idle(16);
    TestClient overflow_ping(port);
    TestClient overflow_events(port);
    std::this_thread::sleep_for(100ms);  // let the loop admit them in order
    EXPECT_EQ(overflow_ping.exchange(request("GET", "/ping?k=" + kKey, port)).status, 503);
    // Even a refused host gets 503 first on an overflow connection.
    TestClient overflow_bad_host(port);
    // The same request on a plain connection would get 403; on an overflow one the place is
    // checked before the host.
    EXPECT_EQ(overflow_bad_host.exchange("GET /ping HTTP/1.1\r\nHost: till.local\r\n\r\n").status, 503);

    overflow_events.send(request("GET", "/events?k=" + kKey + "&c=over", port));
    // An accepted stream stays open, so the test waits for the end of the head and not for the end
    // of the connection.
    ASSERT_TRUE(overflow_events.wait_for("\r\n\r\n"));
    EXPECT_EQ(TestClient::parse(overflow_events.received()).status, 200);

    // Plain places come back when their connections end.
    plain.clear();
    std::this_thread::sleep_for(100ms);
    TestClient after(port);
    // A 204 instead of 503 shows that the connection got a plain place again.
    EXPECT_EQ(after.exchange(request("GET", "/ping?k=" + kKey, port)).status, 204);
}

// Overflow room is what is left of the eight displays: with five registered, three places. Of the
// four extra connections the first three stay open and the fourth is closed without an answer.
TEST_F(Limits, OverflowRoomShrinksWithRegisteredDisplays) {
    auto streams = displays(5, "d");
    auto plain = idle(16);
    auto extra = idle(4);
    EXPECT_TRUE(refused(*extra[3]));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(refused(*extra[i])) << i;
    extra.clear();
    plain.clear();
    std::this_thread::sleep_for(100ms);  // let their tasks give the places back

    // Eight registered leave no overflow room, so the connection after the sixteen plain ones is
    // closed at once and doesn't even get the 503.
    auto more = displays(3, "e");  // 8 registered now
    std::this_thread::sleep_for(100ms);
    auto plain2 = idle(16);
    TestClient beyond(port);
    EXPECT_TRUE(refused(beyond));
}

// Eight streams and fifteen idle connections are 23 open sockets, yet the next one still gets a
// plain place. If streams counted, it would be over the sixteen.
TEST_F(Limits, EventStreamsHoldNoConnectionPlace) {
    auto streams = displays(8, "d");
    auto plain = idle(15);
    TestClient last_plain(port);
    EXPECT_EQ(last_plain.exchange(request("GET", "/ping?k=" + kKey, port)).status, 204);
}
