// The pairing state machine, driven by a fake clock and a scripted random source.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "lan_display/pairing.hpp"

namespace ld = caisse::lan_display;
using namespace std::chrono_literals;

namespace {

// Answers the queued numbers in order; fails once they run out.
struct ScriptedRandom {
    std::deque<std::uint32_t> numbers;
    // Counts failed draws as well, so a test can tell one attempt from several.
    int calls = 0;
    // The returned function points back at this object, which must therefore stay in place while
    // the source is in use.
    ld::RandomSource source() {
        return [this](std::span<std::uint8_t> out) {
            ++calls;
            // Only four-byte requests are answered, one 32-bit number at a time.
            if (numbers.empty() || out.size() != 4) return false;
            std::uint32_t n = numbers.front();
            numbers.pop_front();
            std::memcpy(out.data(), &n, 4);
            return true;
        };
    }
};

// The functions under test take the state and both clocks as arguments, so there is no lock or
// thread here: tests move time by changing now.
class Pairing : public ::testing::Test {
protected:
    void SetUp() override { state.secret = "the-display-key-0123456789abcdefgh"; }

    // Queues a single number, so it must be one that is accepted on the first draw. On failure it
    // records the error and returns an empty code.
    std::string open(std::uint32_t number) {
        random.numbers.push_back(number);
        auto r = ld::open_pairing_locked(state, now, wall, random.source());
        EXPECT_TRUE(r.ok());
        return r.ok() ? r->code : "";
    }
    // A right code yields the display key; all refusals look alike, as no value.
    std::optional<std::string> submit(std::string_view code) { return ld::try_pair_locked(state, now, code); }

    ld::LanHubState state;
    ld::SteadyTime now = ld::SteadyTime{} + 1000h;
    std::uint64_t wall = 1700000000000;
    ScriptedRandom random;
};

}  // namespace

TEST_F(Pairing, CodeKeepsLeadingZerosAndExpiresInFiveMinutes) {
    // 42 is padded with zeros to six digits; the expiry is 5 × 60 × 1000 = 300000 ms after the
    // wall time.
    random.numbers = {42};
    auto r = ld::open_pairing_locked(state, now, wall, random.source());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->code, "000042");
    EXPECT_EQ(r->expires_at_ms, wall + 300000);
    EXPECT_EQ(state.failed_attempts, 0u);
    EXPECT_EQ(ld::pairing_status_locked(state, now), wall + 300000);
}

TEST_F(Pairing, DrawsAtOrAboveTheLimitAreRejected) {
    // 4294000000 is the largest multiple of 1000000 that fits in 32 bits. Below it, the last six
    // digits are all equally likely; this draw, 4293999999, gives 999999.
    EXPECT_EQ(open(4294000000u - 1), "999999");
    // The first two draws are thrown away and the third gives 1234567 modulo 1000000 = 234567.
    random.numbers = {4294000000u, 4294967295u, 1234567};
    auto r = ld::open_pairing_locked(state, now, wall, random.source());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->code, "234567");
}

TEST_F(Pairing, UnavailableWhenTheSourceFailsOrNoDrawFits) {
    auto before = open(111111);
    // All 64 draws sit on the limit and are unusable, so opening has to give up instead of handing
    // out a code or looping on.
    random.numbers.assign(64, 4294000000u);
    auto r = ld::open_pairing_locked(state, now, wall, random.source());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "LAN_PAIRING_UNAVAILABLE");
    random.calls = 0;
    random.numbers.clear();  // the source now fails at once
    r = ld::open_pairing_locked(state, now, wall, random.source());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "LAN_PAIRING_UNAVAILABLE");
    // A failing source is asked once and not retried.
    EXPECT_EQ(random.calls, 1);
    EXPECT_EQ(state.pairing_code, before);  // nothing changed
}

TEST_F(Pairing, RightCodePairsOnce) {
    auto code = open(123456);
    EXPECT_EQ(submit(code), state.secret);
    // Success closes the pairing, so the same code cannot be used by a second display.
    EXPECT_EQ(submit(code), std::nullopt);
    EXPECT_EQ(ld::pairing_status_locked(state, now), std::nullopt);
}

TEST_F(Pairing, ASecondOpenReplacesTheCodeAndResetsTheCount) {
    auto first = open(111111);
    EXPECT_EQ(submit("000000"), std::nullopt);
    auto second = open(222222);
    EXPECT_EQ(state.failed_attempts, 0u);
    // The replaced code counts as a miss against the new one, which takes the count from 0 to 1.
    EXPECT_EQ(submit(first), std::nullopt);
    EXPECT_EQ(state.failed_attempts, 1u);
    EXPECT_EQ(submit(second), state.secret);
}

TEST_F(Pairing, FourWrongCodesStillPairFiveCloseAndCoolDown) {
    auto code = open(654321);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(submit("000000"), std::nullopt);
    EXPECT_EQ(submit(code), state.secret);

    code = open(654321);
    // Codes of the wrong length, an empty one and letters count as misses like any other. The
    // fifth closes the pairing and starts the cooldown.
    for (const char* wrong : {"000000", "65432", "6543210", "", "abcdef"}) EXPECT_EQ(submit(wrong), std::nullopt);
    EXPECT_FALSE(state.pairing_code.has_value());
    EXPECT_EQ(submit(code), std::nullopt);

    // Cooling down: opening is refused and submissions are not counted.
    now += 59s;
    auto r = ld::open_pairing_locked(state, now, wall, random.source());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "LAN_PAIRING_COOLDOWN");
    auto attempts = state.failed_attempts;
    EXPECT_EQ(submit(code), std::nullopt);
    EXPECT_EQ(state.failed_attempts, attempts);

    // Closing the pairing does not end the cooldown.
    ld::close_pairing_locked(state);
    EXPECT_FALSE(ld::open_pairing_locked(state, now, wall, random.source()).ok());

    // 59 s plus 1 s is exactly 60 s: the cooldown is over at that instant, and the next opening
    // clears it.
    now += 1s;
    code = open(777777);
    EXPECT_FALSE(state.cooldown_until.has_value());
    EXPECT_EQ(submit(code), state.secret);
}

TEST_F(Pairing, ExpiredCodeIsRefusedUncountedAndCleared) {
    auto code = open(135790);
    now += 299s;
    EXPECT_EQ(ld::pairing_status_locked(state, now), wall + 300000);
    // The code is good at 299 s and gone at exactly 300 s. A late submission is not a miss, even
    // with the right digits.
    now += 1s;
    EXPECT_EQ(submit(code), std::nullopt);
    EXPECT_EQ(state.failed_attempts, 0u);
    EXPECT_FALSE(state.pairing_code.has_value());

    open(135790);
    now += 300s;
    // Asking for the status is enough to remove an expired code; no submission is needed.
    EXPECT_EQ(ld::pairing_status_locked(state, now), std::nullopt);  // the status clears it
    EXPECT_FALSE(state.pairing_code.has_value());
}

TEST_F(Pairing, NothingOpenOrNoKeyRefusesWithoutCounting) {
    EXPECT_EQ(submit("123456"), std::nullopt);
    EXPECT_EQ(state.failed_attempts, 0u);

    auto code = open(123456);
    // The code is still open and correct, but with no key to hand out the submission is refused,
    // and it does not count towards the five.
    state.secret.reset();  // a stopped server has no key
    EXPECT_EQ(submit(code), std::nullopt);
    EXPECT_EQ(state.failed_attempts, 0u);
}
