// Display event streams: registration, the bytes written, broadcast and their end.

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "support.hpp"

namespace ld = caisse::lan_display;
using caisse::Json;
using lan_test::EventLog;
using lan_test::Harness;
using lan_test::HarnessOptions;
using lan_test::kKey;
using lan_test::kOtherKey;
using lan_test::request;
using lan_test::StreamClient;
using lan_test::TestClient;
using namespace std::chrono_literals;

namespace {

// Starts a server for each test and reads its port once it runs. Tests follow the displays through
// the clients events, which the till receives too, and not through the server's internals alone.
class Streams : public ::testing::Test {
protected:
    explicit Streams(HarnessOptions o = {}) : h(std::move(o)) {
        auto r = h.start();
        if (!r.ok()) throw std::runtime_error(r.error());
        port = h.port();
    }
    // An empty id leaves the c parameter out altogether. A small rcvbuf makes the tablet's socket
    // fill up quickly when the test stops reading.
    std::unique_ptr<StreamClient> open(const std::string& id, const std::string& key = kKey, int rcvbuf = 0) {
        return std::make_unique<StreamClient>(port, "k=" + key + (id.empty() ? "" : "&c=" + id), rcvbuf);
    }
    // Waits for a clients event instead of looking once, since streams register and end on the
    // server's side. The ids are compared in order, so callers list them the way the server does.
    bool clients_are(const std::vector<std::string>& ids) {
        return h.events.wait_clients([&](const auto& got) { return got == ids; });
    }

    Harness h;
    std::uint16_t port = 0;
};

// Pings come every 80 ms here, so several arrive within a short test.
class Pinging : public Streams {
protected:
    static HarnessOptions options() {
        HarnessOptions o;
        o.limits.ping_interval = 80ms;
        return o;
    }
    Pinging() : Streams(options()) {}
};

}  // namespace

TEST_F(Streams, OpensWithTheRetryChunkThenCarriesFramesAsTheyCome) {
    auto s = open("tab-1");
    ASSERT_TRUE(s->opened());
    auto head = s->head();
    EXPECT_EQ(head.header("content-type"), "text/event-stream");
    EXPECT_EQ(head.header("cache-control"), "no-store");
    EXPECT_EQ(head.header("x-frame-options"), "DENY");
    EXPECT_EQ(head.header("transfer-encoding"), "chunked");
    // A broadcast goes to the displays registered at that moment, so the test waits for the
    // registration before it sends.
    ASSERT_TRUE(clients_are({"tab-1"}));

    h.broadcast("{}");
    h.broadcast("");
    ASSERT_TRUE(s->wait_chunks(3));
    // Each frame is one chunk and one event, closed by a blank line. An empty frame still produces
    // an event with empty data and isn't skipped.
    EXPECT_EQ(s->chunks(), (std::vector<std::string>{"retry: 2000\n\n", "data:{}\n\n", "data:\n\n"}));
    auto status = *h.inline_command("lan_display_status");
    ASSERT_EQ(status["clients"].size(), 1u);
    EXPECT_EQ(status["clients"][0]["id"], "tab-1");
}

TEST_F(Streams, RefusedWithoutTheKey) {
    // No key, an empty one and a wrong one all give 401, and none may leave a display registered.
    for (const std::string& q : {std::string("c=x"), std::string("k="), "k=" + kOtherKey + "&c=x"}) {
        TestClient c(port);
        EXPECT_EQ(c.exchange(request("GET", "/events?" + q, port)).status, 401) << q;
    }
    EXPECT_EQ(h.events.count("customer-display:lan-clients"), 0u);
}

// Unlike /send, which answers 400, a stream with a bad id is let in under a generated one: "s" and
// twelve hexadecimal digits. The two must differ, or the second display would push out the first.
TEST_F(Streams, InvalidClientIdGetsAMadeUpOne) {
    auto s = open(std::string(65, 'a'));
    ASSERT_TRUE(s->opened());
    auto t = open("a.b");
    ASSERT_TRUE(t->opened());
    const std::regex made_up("s[0-9a-f]{12}");
    ASSERT_TRUE(h.events.wait_clients([&](const auto& ids) {
        return ids.size() == 2 && std::regex_match(ids[0], made_up) && std::regex_match(ids[1], made_up) &&
               ids[0] != ids[1];
    }));
}

TEST_F(Streams, ReconnectingWithTheSameIdReplacesTheOldStream) {
    auto first = open("tab");
    ASSERT_TRUE(first->opened());
    ASSERT_TRUE(clients_are({"tab"}));
    // Clearing the log makes the count below start after the first registration.
    h.events.clear();
    auto second = open("tab");
    ASSERT_TRUE(second->opened());
    EXPECT_TRUE(first->wait_end());
    // Leaves time for a late event from the old stream's end, which would raise the count to two.
    // Were that end to unregister by id alone, it would remove the new stream.
    std::this_thread::sleep_for(100ms);
    // One clients event for the new registration, none for the old stream's end.
    EXPECT_EQ(h.events.count("customer-display:lan-clients"), 1u);
    EXPECT_EQ(h.display.running_hub()->client_list().size(), 1u);
    h.broadcast("x");
    EXPECT_TRUE(second->wait_chunks(2));
}

TEST_F(Streams, NinthDisplayIsRefusedButAReconnectionIsNot) {
    std::vector<std::unique_ptr<StreamClient>> tabs;
    for (int i = 0; i < 8; ++i) {
        tabs.push_back(open("t" + std::to_string(i)));
        ASSERT_TRUE(tabs.back()->opened());
    }
    // All eight registrations have to be logged before the events are counted, or a late one would
    // look as if the ninth display had caused it.
    ASSERT_TRUE(h.events.wait_clients([](const auto& ids) { return ids.size() == 8; }));
    auto events_before = h.events.count("customer-display:lan-clients");
    TestClient ninth(port);
    EXPECT_EQ(ninth.exchange(request("GET", "/events?k=" + kKey + "&c=t8", port)).status, 503);
    EXPECT_EQ(h.events.count("customer-display:lan-clients"), events_before);

    // All places are taken, but t3 is already registered: the new stream takes over its place, so
    // the number of displays doesn't grow.
    auto again = open("t3");
    ASSERT_TRUE(again->opened());
    EXPECT_TRUE(tabs[3]->wait_end());
}

TEST_F(Pinging, KeepAliveCommentsWhileNothingIsBroadcast) {
    auto s = open("tab");
    ASSERT_TRUE(s->opened());
    ASSERT_TRUE(s->wait_chunks(4, 2000ms));
    const auto& chunks = s->chunks();
    EXPECT_EQ(chunks[0], "retry: 2000\n\n");
    // With nothing broadcast, each chunk after the first must be a ping. It is an SSE comment,
    // which a browser ignores, so the page sees no event.
    for (std::size_t i = 1; i < chunks.size(); ++i) EXPECT_EQ(chunks[i], ": ping\n\n");
}

TEST_F(Streams, TabletClosingItsStreamUnregistersIt) {
    auto a = open("a");
    ASSERT_TRUE(a->opened());
    auto b = open("b");
    ASSERT_TRUE(b->opened());
    ASSERT_TRUE(clients_are({"a", "b"}));
    // The tablet just closes its socket, with no request to say so; the server has to notice by
    // itself and tell the till.
    a->raw().close();
    EXPECT_TRUE(clients_are({"b"}));
}

TEST_F(Streams, NewKeyOrStopEndsEveryStream) {
    auto a = open("a");
    ASSERT_TRUE(a->opened());
    auto b = open("b");
    ASSERT_TRUE(b->opened());
    ASSERT_TRUE(clients_are({"a", "b"}));

    // Starting again with another key while running ends the old streams, as they were opened with
    // a key that no longer holds.
    ASSERT_TRUE(h.start(kOtherKey).ok());
    EXPECT_TRUE(clients_are({}));
    EXPECT_TRUE(a->wait_end());
    EXPECT_TRUE(b->wait_end());
    // The 401 comes from the same port, so the server is still listening there and refuses the old
    // key.
    TestClient old_key(port);
    EXPECT_EQ(old_key.exchange(request("GET", "/events?k=" + kKey + "&c=a", port)).status, 401);

    std::vector<std::unique_ptr<StreamClient>> tabs;
    for (const char* id : {"x", "y", "z"}) {
        tabs.push_back(open(id, kOtherKey));
        ASSERT_TRUE(tabs.back()->opened());
    }
    h.broadcast("before-stop");
    h.display.stop();
    for (auto& t : tabs) {
        EXPECT_TRUE(t->wait_end());
        EXPECT_EQ(t->chunks().back(), "data:before-stop\n\n");  // queued frames are still written
    }
    EXPECT_TRUE(clients_are({}));
    // The loop closes its listening socket soon after the stop.
    bool listening = true;
    // Tries a new connection each time, for about a second at most, because stop() can return
    // before the port is closed.
    for (int i = 0; i < 200 && listening; ++i) {
        listening = TestClient(port).connected();
        if (listening) std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(listening);
}

TEST_F(Streams, BroadcastReachesEveryStreamInOrderWhileOneDoesNotRead) {
    std::vector<std::unique_ptr<StreamClient>> readers;
    for (int i = 0; i < 3; ++i) {
        readers.push_back(open("r" + std::to_string(i)));
        ASSERT_TRUE(readers.back()->opened());
    }
    // The small receive buffer, and not reading in the loop below, make the server's writes to
    // this tablet block after little data.
    auto stalled = open("stalled", kKey, 4096);
    ASSERT_TRUE(stalled->opened());
    ASSERT_TRUE(h.events.wait_clients([](const auto& ids) { return ids.size() == 4; }));

    // Large frames fill the stalled tablet's socket; its queue then fills
    // and a broadcast drops it. The readers never wait for it.
    const std::string payload(128 * 1024, 'p');
    // 300 frames of 128 KiB are about 39 MB, an upper bound that ends the test if the stalled
    // tablet is never dropped.
    int sent = 0;
    bool dropped = false;
    for (; sent < 300 && !dropped; ++sent) {
        h.broadcast(std::to_string(sent) + ":" + payload);
        // Frame number n is chunk n + 2, counting the retry chunk: after frame 0 a reader holds
        // two chunks. Waiting here on each round also keeps the readers' own queues from filling.
        for (auto& r : readers) ASSERT_TRUE(r->wait_chunks(static_cast<std::size_t>(sent) + 2)) << sent;
        auto ids = h.display.running_hub()->client_list();
        // Three ids left out of four means one was dropped; which one is checked after the loop.
        dropped = ids.size() == 3;
    }
    ASSERT_TRUE(dropped) << "after " << sent << " frames";
    EXPECT_TRUE(clients_are({"r0", "r1", "r2"}));

    // Dropped while its writes are stuck: the server gives it one plain
    // lifetime to take what it holds, then cuts the connection.
    std::this_thread::sleep_for(h.display.running_hub()->limits().plain_lifetime + 300ms);
    EXPECT_TRUE(stalled->wait_end(5000ms));
    stalled->chunks();
    // A full stream would hold the retry chunk and all the frames, sent + 1 chunks. The dropped
    // tablet must have fewer.
    EXPECT_LT(stalled->chunks().size(), static_cast<std::size_t>(sent) + 1);
    for (auto& r : readers) {
        const auto& chunks = r->chunks();
        ASSERT_EQ(chunks.size(), static_cast<std::size_t>(sent) + 1);
        for (int i = 0; i < sent; ++i) {
            // Compares only the start of the chunk, not its 128 KiB: "data:" is 5 characters, then
            // the digits and a colon, so frame 12 compares 8 characters, "data:12:". This proves
            // the order and that no frame is missing.
            ASSERT_EQ(chunks[static_cast<std::size_t>(i) + 1].substr(0, 5 + std::to_string(i).size() + 1),
                      "data:" + std::to_string(i) + ":");
        }
    }
}

TEST_F(Streams, ConcurrentBroadcastsConnectionsAndRestarts) {
    // Several threads broadcast, poll the status and open and drop streams
    // while the server restarts; nothing may crash, deadlock or leak a display.
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            int i = 0;
            while (!stop) {
                std::string frame = "f";
                frame += std::to_string(i++);
                (void)h.inline_command("lan_display_broadcast", {{"frame", frame}});
                (void)h.inline_command("lan_display_status");
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            int i = 0;
            while (!stop) {
                // The port is 0 while the server is stopped. It can also stop right after this
                // read; the connection then fails, which is why the results below are ignored.
                auto p = h.port();
                if (p == 0) {
                    std::this_thread::sleep_for(1ms);
                    continue;
                }
                // Each thread reuses three ids in turn, so a new stream often meets its
                // predecessor of the same name. It closes at the end of each pass.
                StreamClient s(p, "k=" + kKey + "&c=c" + std::to_string(t) + "-" + std::to_string(i++ % 3));
                s.wait_chunks(2, 50ms);
            }
        });
    }
    auto first_port = port;
    for (int round = 0; round < 10; ++round) {
        std::this_thread::sleep_for(20ms);
        h.display.stop();
        std::this_thread::sleep_for(5ms);
        // Takes the first port again, so each restart also tests that the port can be bound right
        // after a stop, with old connections barely gone.
        ASSERT_TRUE(h.start(kKey, first_port).ok());
    }
    // The threads must be joined before the last stop, or one of them could still be using the
    // server while the final state is checked.
    stop = true;
    for (auto& t : threads) t.join();
    h.display.stop();
    // Both views must be empty: the status and the last clients event sent to the till.
    EXPECT_TRUE(h.display.status().clients.empty());
    EXPECT_TRUE(clients_are({}));
}
