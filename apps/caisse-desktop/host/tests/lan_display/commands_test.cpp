// The six commands against a real server on loopback.

#include <gtest/gtest.h>

#include <atomic>

#include "support.hpp"

namespace ld = caisse::lan_display;
using caisse::Json;
using lan_test::Harness;
using lan_test::HarnessOptions;
using lan_test::kKey;
using lan_test::kOtherKey;
using lan_test::request;
using lan_test::TestClient;
using namespace std::chrono_literals;

namespace {

// Sends one keyed request on a fresh connection and returns the status. The tests read 204 as key
// accepted and 401 as key refused.
int ping(std::uint16_t port, const std::string& key = kKey) {
    TestClient c(port);
    return c.exchange(request("GET", "/ping?k=" + key, port)).status;
}

// Only connects and sends no request, so the answer does not depend on a key. The temporary client
// is gone when the function returns.
bool listening(std::uint16_t port) { return TestClient(port).connected(); }

}  // namespace

TEST(LanCommands, OnlyTheMainWindowIsServedAndNothingChanges) {
    Harness h;
    ASSERT_TRUE(h.start().ok());
    auto port = h.port();

    // This carries a different key, so if the label were checked too late, the ping with the first
    // key at the end would fail.
    auto r = h.start_with({{"secret", kOtherKey}, {"port", 0}}, "customer-display");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "LAN_NOT_MAIN_WINDOW");
    for (const char* name :
         {"lan_display_stop", "lan_display_status", "lan_display_open_pairing", "lan_display_close_pairing"}) {
        auto x = h.inline_command(name, Json::object(), "customer-display");
        ASSERT_FALSE(x.ok()) << name;
        EXPECT_EQ(x.error(), "LAN_NOT_MAIN_WINDOW") << name;
    }
    // The label is compared with its case: "Main" is refused like a stranger.
    auto b = h.inline_command("lan_display_broadcast", {{"frame", "{}"}}, "Main");
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error(), "LAN_NOT_MAIN_WINDOW");

    EXPECT_EQ(h.port(), port);
    EXPECT_EQ(ping(port), 204);  // still running, with the first key
}

TEST(LanCommands, ArgumentErrorsComeFromTheBridgeReader) {
    Harness h;
    auto r = h.start_with(Json::object());
    ASSERT_FALSE(r.ok());
    // The message has to name the argument, in backquotes, so only that part is compared and the
    // rest of the wording stays free.
    EXPECT_NE(r.error().find("`secret`"), std::string::npos) << r.error();
    auto b = h.inline_command("lan_display_broadcast", {{"frame", 3}});
    ASSERT_FALSE(b.ok());
    EXPECT_NE(b.error().find("`frame`"), std::string::npos) << b.error();
}

TEST(LanCommands, BadKeyLeavesARunningServerAlone) {
    Harness h;
    ASSERT_TRUE(h.start().ok());
    auto port = h.port();
    // 31 and 129 characters are one short and one long. The third key has 41, between those two,
    // so its refusal is down to the plus sign.
    for (const std::string& key : {std::string(31, 'a'), std::string(129, 'a'), std::string(40, 'a') + "+"}) {
        auto r = h.start(key);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "LAN_BAD_SECRET");
    }
    EXPECT_EQ(ping(port), 204);
}

TEST(LanCommands, StatusWhileStoppedAndRunning) {
    Harness h;
    auto stopped = h.inline_command("lan_display_status");
    ASSERT_TRUE(stopped.ok());
    // The whole object is compared, so a field added to the status has to be added here too.
    EXPECT_EQ(*stopped, Json::parse(R"({"running":false,"port":null,"ip":null,"ipIsPrivate":false,
                                          "clients":[],"pairing":null})"));

    auto started = h.start();
    ASSERT_TRUE(started.ok());
    EXPECT_EQ((*started)["running"], true);
    EXPECT_GT((*started)["port"].get<int>(), 0);  // port 0: the system picked one
    // Only the presence of the address is checked, since its value depends on the machine running
    // the test.
    EXPECT_TRUE((*started).contains("ip"));
    EXPECT_EQ((*started)["clients"], Json::array());

    auto stop = h.inline_command("lan_display_stop");
    ASSERT_TRUE(stop.ok());
    EXPECT_TRUE(stop->is_null());
    EXPECT_TRUE(h.inline_command("lan_display_stop")->is_null());  // stopping twice is no error
    EXPECT_EQ((*h.inline_command("lan_display_status"))["running"], false);
}

TEST(LanCommands, ASecondStartKeepsThePortAndTakesTheNewKey) {
    Harness h;
    ASSERT_TRUE(h.start().ok());
    auto port = h.port();
    // Port 1 is asked for, but the server is already running, so the request for a port has no
    // effect. The key does take effect: the old one gets 401 at once.
    auto again = h.start(kOtherKey, 1);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ((*again)["port"], port);
    EXPECT_EQ(ping(port, kKey), 401);
    EXPECT_EQ(ping(port, kOtherKey), 204);
}

TEST(LanCommands, BindFailureAnswersAndLeavesNothingRunning) {
    // This harness must stay alive while the second one starts, because its server is what
    // occupies the port.
    Harness first;
    ASSERT_TRUE(first.start().ok());
    Harness second;
    auto r = second.start(kKey, first.port());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "LAN_BIND_FAILED");
    auto status = *second.inline_command("lan_display_status");
    // A failed start must not leave a half-started state behind: the status reads as if start had
    // never been called.
    EXPECT_EQ(status["running"], false);
    EXPECT_TRUE(status["port"].is_null());
}

TEST(LanCommands, StartStopStartOnOnePort) {
    Harness h;
    ASSERT_TRUE(h.start().ok());
    auto port = h.port();
    for (int i = 0; i < 5; ++i) {
        h.display.stop();
        // The cancelled loop has to close its socket before this bind.
        auto r = h.start(kKey, port);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ((*r)["port"], port);
        EXPECT_EQ(ping(port), 204);
    }
    h.display.stop();
    // stop() may return before the listening socket is closed, so the check polls, for about half
    // a second at most (100 times 5 ms), instead of looking once.
    for (int i = 0; i < 100 && listening(port); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(listening(port));
}

TEST(LanCommands, ARequestCaughtByAStopIsNotTakenForARevokedKey) {
    Harness h;
    ASSERT_TRUE(h.start().ok());
    auto port = h.port();
    // Accepted before the stop, read after it: the key is gone by then.
    TestClient c(port);
    // The blank line that ends the headers is held back, so the server cannot finish reading this
    // request yet.
    ASSERT_TRUE(c.send("GET /ping?k=" + kKey + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    // Leaves time for the connection to be accepted; a stop that came first would test something
    // else.
    std::this_thread::sleep_for(100ms);
    h.display.stop();
    ASSERT_TRUE(c.send("\r\n"));
    c.read_to_end();
    // The key is cleared by the stop, yet the answer must be 503 and not 401, since a 401 would
    // tell the display that its key is no longer good. The same key works again after the restart.
    EXPECT_EQ(TestClient::parse(c.received()).status, 503);
    ASSERT_TRUE(h.start(kKey, port).ok());
    EXPECT_EQ(ping(port), 204);
}

TEST(LanCommands, AStopDuringTheBindWins) {
    HarnessOptions o;
    // The hook is built before the harness that owns the display, so it reads the display through
    // this pointer, which is filled in afterwards. Declared before the harness, the pointer also
    // outlives it.
    std::atomic<ld::LanDisplay*> display{nullptr};
    o.after_bind = [&] {
        if (auto* d = display.load()) ld::stop_lan_server(*d);
    };
    Harness h(std::move(o));
    display = &h.display;
    auto r = h.start();
    // The start that lost is not an error: it succeeds and reports a server that is not running.
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)["running"], false);
    EXPECT_TRUE((*r)["port"].is_null());
    EXPECT_FALSE(h.display.status().running);

    // A null pointer disarms the hook, so the next start can run to its end.
    display = nullptr;
    auto later = h.start();
    ASSERT_TRUE(later.ok());
    EXPECT_EQ((*later)["running"], true);
}

TEST(LanCommands, BroadcastChecksOnlyWhileRunning) {
    Harness h;
    // Both frames would be refused by a running server, one for length and one for its line break.
    // While stopped, they are accepted and come to nothing.
    for (const std::string& frame : {std::string(600000, 'x'), std::string("a\nb")})
        EXPECT_TRUE(h.inline_command("lan_display_broadcast", {{"frame", frame}})->is_null());

    ASSERT_TRUE(h.start().ok());
    struct Case {
        std::string frame;
        const char* error;
    };
    // 524288 is 512 times 1024 and is the longest frame allowed; one byte more is refused. An
    // empty frame is allowed. A null error means that the broadcast succeeds.
    const Case cases[] = {
        {std::string(524288, 'x'), nullptr},
        {std::string(524289, 'x'), "LAN_FRAME_TOO_LARGE"},
        {std::string(524289, '\n'), "LAN_FRAME_TOO_LARGE"},  // length is checked first
        {"a\nb", "LAN_FRAME_HAS_LINE_BREAK"},
        {"a\rb", "LAN_FRAME_HAS_LINE_BREAK"},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto r = h.inline_command("lan_display_broadcast", {{"frame", c.frame}});
        if (c.error) {
            ASSERT_FALSE(r.ok()) << c.frame.size();
            EXPECT_EQ(r.error(), c.error);
        } else {
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_TRUE(r->is_null());
        }
    }
}

TEST(LanCommands, PairingNeedsARunningServer) {
    Harness h;
    auto r = h.inline_command("lan_display_open_pairing");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "LAN_NOT_RUNNING");
    // Closing with nothing open, and even with no server, is no error.
    EXPECT_TRUE(h.inline_command("lan_display_close_pairing")->is_null());

    ASSERT_TRUE(h.start().ok());
    auto p = h.inline_command("lan_display_open_pairing");
    ASSERT_TRUE(p.ok());
    auto code = (*p)["code"].get<std::string>();
    EXPECT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    auto status = *h.inline_command("lan_display_status");
    // The pairing object is compared whole: it holds the expiry and nothing else.
    EXPECT_EQ(status["pairing"], Json({{"expiresAtMs", (*p)["expiresAtMs"]}}));
    EXPECT_EQ(status.dump().find(code), std::string::npos);  // the code is never in the status

    EXPECT_TRUE(h.inline_command("lan_display_close_pairing")->is_null());
    EXPECT_TRUE((*h.inline_command("lan_display_status"))["pairing"].is_null());
}

TEST(LanCommands, CooldownOutlivesStopAndStart) {
    // Added to the real clock, so the test can jump past the cooldown without sleeping. It is
    // atomic so that the clock can be read on another thread while the test changes it.
    std::atomic<std::int64_t> offset_ms{0};
    HarnessOptions o;
    o.environment.monotonic_now = [&] {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(offset_ms.load());
    };
    Harness h(std::move(o));
    ASSERT_TRUE(h.start().ok());
    auto port = h.port();
    auto code = (*h.inline_command("lan_display_open_pairing"))["code"].get<std::string>();
    // The real code is random, so the wrong one is chosen to differ from it even if the code
    // happens to be 000000.
    std::string wrong = code == "000000" ? "000001" : "000000";
    for (int i = 0; i < 5; ++i) {
        TestClient c(port);
        EXPECT_EQ(c.exchange(request("POST", "/pair", port, {}, R"({"code":")" + wrong + "\"}")).status, 403);
    }
    // Five misses have closed the code, so the right one now gets the same 403 as a wrong one.
    TestClient right(port);
    EXPECT_EQ(right.exchange(request("POST", "/pair", port, {}, R"({"code":")" + code + "\"}")).status, 403);

    h.display.stop();
    ASSERT_TRUE(h.start().ok());
    auto r = h.inline_command("lan_display_open_pairing");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "LAN_PAIRING_COOLDOWN");

    // 60000 ms is the full minute of cooldown, counted from the fifth miss and not from the
    // restart.
    offset_ms = 60000;
    EXPECT_TRUE(h.inline_command("lan_display_open_pairing").ok());
}
