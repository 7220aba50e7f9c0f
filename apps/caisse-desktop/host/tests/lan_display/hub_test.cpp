// The display registry, broadcast and the till events, without sockets.

#include <gtest/gtest.h>

#include <cstring>

#include "lan_display/http.hpp"
#include "lan_display/hub.hpp"
#include "lan_display/pairing.hpp"

namespace ld = caisse::lan_display;
using namespace std::chrono_literals;

namespace {

// Builds a hub on a hand-set steady clock, a wall clock that advances by one at each reading, and
// a callback that records events in order. The hub is declared last because its callbacks use the
// other members: they are ready before it is built and outlive it.
class Hub : public ::testing::Test {
protected:
    Hub()
        : hub(ld::LanLimits{}, ld::LanEnvironment{[this] { return now; }, [this] { return wall++; }, ld::system_random},
              [this](const ld::LanEvent& e) {
                  events.push_back(e);
                  return true;
              }) {
        // Clears whatever setting the first key reported, so each test starts with no events.
        hub.set_secret(key);
        events.clear();
    }

    // Ids from the newest clients event, searched from the back. With no such event it returns a
    // marker text, which cannot be mistaken for an event that lists nobody.
    std::vector<std::string> last_clients() {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (auto* c = std::get_if<ld::ClientsEvent>(&*it)) {
                std::vector<std::string> ids;
                for (const auto& e : c->clients) ids.push_back(e.id);
                return ids;
            }
        return {"(no clients event)"};
    }
    // Takes frames until none is ready, without waiting. The first star opens the optional, the
    // second reads the frame's text.
    static std::vector<std::string> drain(ld::FrameReceiver& r) {
        std::vector<std::string> out;
        while (auto f = r.try_take()) out.push_back(**f);
        return out;
    }

    const std::string key = "key-0123456789abcdef0123456789abcdef";
    ld::SteadyTime now = ld::SteadyTime{} + 1h;
    std::uint64_t wall = 1000;
    std::vector<ld::LanEvent> events;
    ld::LanHub hub;
};

}  // namespace

TEST_F(Hub, EightDisplaysThenRefusalButReconnectionIsAccepted) {
    std::vector<ld::Registration> regs;
    // Eight is the default limit, and these take serials 1 to 8.
    for (int i = 0; i < 8; ++i) regs.push_back(*hub.register_client("d" + std::to_string(i)));
    EXPECT_EQ(regs.front().serial, 1u);
    EXPECT_EQ(events.size(), 8u);

    EXPECT_FALSE(hub.register_client("d8").has_value());
    EXPECT_EQ(events.size(), 8u);  // a refusal sends nothing

    auto again = hub.register_client("d3");
    ASSERT_TRUE(again.has_value());
    // The refused d8 used up no serial, so the reconnection gets 9.
    EXPECT_EQ(again->serial, 9u);
    EXPECT_EQ(events.size(), 9u);
    // A reconnecting display goes to the end of the list instead of keeping its old place.
    EXPECT_EQ(last_clients(), (std::vector<std::string>{"d0", "d1", "d2", "d4", "d5", "d6", "d7", "d3"}));
    EXPECT_TRUE(regs[3].frames.finished());  // the replaced stream's queue is closed

    // The old stream ending later removes nothing and tells nothing.
    hub.unregister_client(regs[3].serial);
    EXPECT_EQ(events.size(), 9u);
    // Streams are removed by serial and not by id, which is why the old d3 stream could not remove
    // the new one. This serial is the current one, so 8 displays become 7.
    hub.unregister_client(again->serial);
    EXPECT_EQ(events.size(), 10u);
    EXPECT_EQ(hub.display_count(), 7u);
}

TEST_F(Hub, BroadcastDropsOnlyTheDisplayThatIsNotKeepingUp) {
    auto reader = *hub.register_client("reader");
    auto stalled = *hub.register_client("stalled");
    events.clear();
    std::vector<std::string> read;
    // The reader is emptied after each frame and the stalled display never is, so 16 frames fill
    // the stalled queue exactly while nobody is dropped yet.
    for (int i = 0; i < 16; ++i) {
        hub.broadcast_frame(ld::make_event_frame(std::to_string(i)));
        for (auto& f : drain(reader.frames)) read.push_back(f);
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(stalled.frames.size(), 16u);

    // The 17th frame finds the stalled queue full. That display is dropped, and the reader still
    // receives this very frame.
    hub.broadcast_frame(ld::make_event_frame("16"));
    for (auto& f : drain(reader.frames)) read.push_back(f);
    EXPECT_EQ(last_clients(), std::vector<std::string>{"reader"});
    ASSERT_EQ(read.size(), 17u);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(read[i], "data:" + std::to_string(i) + "\n\n");
    // The dropped display still writes what it holds, then its stream ends.
    EXPECT_EQ(drain(stalled.frames).size(), 16u);
    EXPECT_TRUE(stalled.frames.finished());
}

TEST_F(Hub, BroadcastDropsAClosedStream) {
    auto gone = *hub.register_client("gone");
    auto kept = *hub.register_client("kept");
    // The receiving end closes without telling the hub; the display is dropped when the next
    // broadcast finds its queue closed.
    gone.frames.close();
    events.clear();
    hub.broadcast_frame(ld::make_event_frame("{}"));
    EXPECT_EQ(last_clients(), std::vector<std::string>{"kept"});
    EXPECT_EQ(drain(kept.frames), std::vector<std::string>{"data:{}\n\n"});
}

TEST_F(Hub, KeyChangeDropsEveryDisplaySameKeyNothing) {
    auto a = *hub.register_client("a");
    auto b = *hub.register_client("b");
    events.clear();
    // Setting the key already in use must not disturb connected displays.
    hub.set_secret(key);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(hub.display_count(), 2u);

    hub.set_secret("another-key-0123456789abcdef012345678");
    // Two displays are dropped but one event is sent, carrying the list that results.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(last_clients().empty());
    EXPECT_TRUE(a.frames.finished());
    EXPECT_TRUE(b.frames.finished());
    EXPECT_FALSE(hub.key_matches(key));
}

TEST_F(Hub, CloseKeepsTheCooldownButClearsKeyCodeAndDisplays) {
    auto d = *hub.register_client("d");
    // The pairing fields are written directly to put the hub in the middle of a cooldown without
    // going through real attempts.
    hub.with_state([&](ld::LanHubState& s) {
        s.pairing_code = "123456";
        s.pairing_expiry = now + 300s;
        s.failed_attempts = 3;
        s.cooldown_until = now + 60s;
    });
    events.clear();
    hub.close_hub();
    EXPECT_TRUE(last_clients().empty());
    hub.with_state([&](ld::LanHubState& s) {
        EXPECT_FALSE(s.secret.has_value());
        EXPECT_FALSE(s.pairing_code.has_value());
        // The count of misses survives along with the cooldown; only the key, the code and the
        // displays go.
        EXPECT_EQ(s.failed_attempts, 3u);
        EXPECT_TRUE(s.cooldown_until.has_value());
    });
    events.clear();
    hub.close_hub();  // nobody left to drop: no event
    EXPECT_TRUE(events.empty());
}

TEST_F(Hub, StreamOpeningChecksTheKeyUnderTheSameLock) {
    auto refused = hub.open_stream("wrong", std::string("x"));
    ASSERT_TRUE(std::holds_alternative<ld::StreamRefusal>(refused));
    EXPECT_EQ(std::get<ld::StreamRefusal>(refused), ld::StreamRefusal::bad_key);
    EXPECT_TRUE(events.empty());

    // With no id given the hub makes one up: "s" and two hex digits for each of six random bytes,
    // 1 + 12 = 13 characters.
    auto opened = hub.open_stream(key, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<ld::Registration>(opened));
    const auto& id = std::get<ld::Registration>(opened).id;
    EXPECT_EQ(id.size(), 13u);
    EXPECT_EQ(id[0], 's');

    hub.close_hub();
    // A closed hub has no key, so even the key that was right a moment ago is refused as a bad
    // key.
    auto after_stop = hub.open_stream(key, std::string("x"));
    EXPECT_EQ(std::get<ld::StreamRefusal>(after_stop), ld::StreamRefusal::bad_key);
}

TEST(HubIds, MadeUpIdsAndFrames) {
    ld::LanHubState s;
    s.next_serial = 41;
    auto fixed = [](std::span<std::uint8_t> out) {
        // Each byte becomes two lower-case digits with its zeros kept, as 0x0f and 0x00 show. The
        // copy takes as many bytes as are asked for, so the array must not be shorter than that.
        const std::uint8_t bytes[] = {0x0f, 0x3a, 0x9c, 0x00, 0xb1, 0xe7};
        std::memcpy(out.data(), bytes, out.size());
        return true;
    };
    EXPECT_EQ(ld::make_client_id(s, fixed), "s0f3a9c00b1e7");
    // When the random source fails, the id falls back on the next serial, here 41.
    EXPECT_EQ(ld::make_client_id(s, [](std::span<std::uint8_t>) { return false; }), "s41");

    EXPECT_EQ(*ld::make_event_frame("{}"), "data:{}\n\n");
    // Even an empty payload ends with the blank line that closes an event.
    EXPECT_EQ(*ld::make_event_frame(""), "data:\n\n");
}

TEST(HubEvents, PayloadsKeepTheirKeyOrderAndBodyAsText) {
    ld::LanEvent clients = ld::ClientsEvent{{{"tab", 5}}};
    EXPECT_EQ(ld::lan_event_name(clients), "customer-display:lan-clients");
    // The dumped text is compared, not the parsed value, because a parsed comparison could miss a
    // change in key order.
    EXPECT_EQ(ld::lan_event_payload(clients).dump(), R"({"clients":[{"id":"tab","sinceMs":5}]})");

    ld::LanEvent to_till = ld::ToTillEvent{"tab", R"({"v":1,"type":"hello"})"};
    EXPECT_EQ(ld::lan_event_name(to_till), "customer-display:lan-to-till");
    auto payload = ld::lan_event_payload(to_till);
    // The body is passed on as a string with its quotes escaped; turning it into an object would
    // change what the till receives.
    EXPECT_TRUE(payload["body"].is_string());
    EXPECT_EQ(payload.dump(), R"({"client":"tab","body":"{\"v\":1,\"type\":\"hello\"}"})");
}

TEST_F(Hub, EventStreamChunkOrderAndPingSchedule) {
    const auto t0 = now;
    {
        auto reg = *hub.register_client("tab");
        // The stream gets a hub of its own, while its frames come from the fixture's hub through
        // the registration. That is why broadcasts on the fixture's hub show up below.
        ld::DisplayEventStream stream(std::make_shared<ld::LanHub>(ld::LanLimits{}, hub.env(), nullptr), std::move(reg),
                                      t0, 15s);
        using NotYet = ld::DisplayEventStream::NotYet;
        // Not-yet and end both read as "(none)", so where the difference matters the tests look at
        // the variant itself.
        auto bytes = [](const ld::DisplayEventStream::Next& n) {
            return std::holds_alternative<ld::Frame>(n) ? *std::get<ld::Frame>(n) : std::string("(none)");
        };
        // At 20 s the ping due at 15 s is already late, yet the retry line comes before it and
        // before frames.
        EXPECT_EQ(bytes(stream.next_chunk(t0 + 20s)), "retry: 2000\n\n");  // always first
        hub.broadcast_frame(ld::make_event_frame("a"));
        EXPECT_EQ(bytes(stream.next_chunk(t0 + 20s)), "data:a\n\n");  // frames before pings
        EXPECT_EQ(bytes(stream.next_chunk(t0 + 15s)), ": ping\n\n");
        // The ping went out on time, so the next is due one period later, at 15 + 15 = 30 s.
        EXPECT_EQ(std::get<NotYet>(stream.next_chunk(t0 + 15s)).wake_at, t0 + 30s);
        // A tick seen late restarts the period: no burst of pings.
        EXPECT_EQ(bytes(stream.next_chunk(t0 + 50s)), ": ping\n\n");
        // Seen 20 s late, the tick due at 30 s gives one ping, and the next is due at 50 + 15 = 65
        // s.
        EXPECT_EQ(std::get<NotYet>(stream.next_chunk(t0 + 50s)).wake_at, t0 + 65s);
        // A tick seen within 5 ms keeps the schedule.
        EXPECT_EQ(bytes(stream.next_chunk(t0 + 65s + 4ms)), ": ping\n\n");
        // The 4 ms delay is not carried over: the next is 65 + 15 = 80 s, not 80.004 s.
        EXPECT_EQ(std::get<NotYet>(stream.next_chunk(t0 + 66s)).wake_at, t0 + 80s);

        hub.broadcast_frame(ld::make_event_frame("b"));
        hub.set_secret("a-new-key-0123456789abcdef0123456789");       // drops the display
        EXPECT_EQ(bytes(stream.next_chunk(t0 + 66s)), "data:b\n\n");  // what was queued is still written
        // The end is reported only once the queue is empty, after "b" has been handed out.
        EXPECT_TRUE(std::holds_alternative<ld::DisplayEventStream::End>(stream.next_chunk(t0 + 66s)));
    }
}
