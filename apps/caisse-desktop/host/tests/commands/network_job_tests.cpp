/*
 * Runs send_to_network_printer against real loopback sockets, and checks the two steps before it,
 * trimming the host and resolving it, on their own. The tests steer a job through JobSettings: an
 * injected lookup decides which address a name gets, or records a failure if a literal address
 * causes a lookup at all. Outcomes are compared as text, either "success" or an error code.
 * Several failures share one code, so elapsed time and whether a connection is waiting at the sink
 * tell those paths apart. The sink starts accepting on another thread before the job sends, and
 * its received bytes are complete only once the job closes the connection.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "commands/network_job.hpp"
#include "loopback.hpp"

namespace caisse::printer::network {
namespace {

using namespace std::chrono_literals;
using testing::ClosedPort;
using testing::every_byte_value;
using testing::FullBacklog;
using testing::loopback_v4;
using testing::Sink;

using Clock = std::chrono::steady_clock;

// A lookup that must not be reached.
NameLookup no_lookup() {
    // ADD_FAILURE marks the test as failed without leaving the function, so an error must still be
    // returned. The test fails even when the job turns that error into the code the test expects.
    return [](const std::string& host, std::uint16_t) -> Result<std::vector<PrinterAddress>> {
        ADD_FAILURE() << "unexpected lookup of '" << host << "'";
        return err("unexpected");
    };
}

// The list is captured by value, so the lookup stays valid after the caller's vector is gone. Host
// and port are ignored: each returned address carries the port it was built with. An empty list
// stands for a lookup that worked but found nothing.
NameLookup fixed_lookup(std::vector<PrinterAddress> addresses) {
    return [addresses](const std::string&, std::uint16_t) -> Result<std::vector<PrinterAddress>> { return addresses; };
}

// Everything but the lookup keeps its default, so tests that measure time through this helper
// measure the default time-outs.
JobSettings with_lookup(NameLookup lookup) {
    JobSettings s;
    s.lookup = std::move(lookup);
    return s;
}

// Comparing strings makes a failed expectation print the error code actually returned, not just
// that the result was false.
std::string describe(const Result<void>& r) { return r ? "success" : r.error(); }

// ---- white space and resolution ----

TEST(PrinterTrim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string in, out;
    };
    // The strings are compared as UTF-8 bytes. U+3000 is E3 80 80, so the last case ends one byte
    // short of a white space character and must come back with both bytes. The "shop printer" case
    // keeps its inner space, since only the ends are trimmed.
    const Case cases[] = {
        {"  192.168.1.80 ", "192.168.1.80"},
        {"\t\n\v\f\r printer \r\n", "printer"},
        {"\u00a0\u3000printer\u2028\u2029\u202f\u205f\u1680\u0085", "printer"},
        {"\u2000\u200aprinter\u2005", "printer"},
        {"shop printer", "shop printer"},
        // Zero-width space, BOM and Mongolian vowel separator have no White_Space property.
        {"\u200bprinter\ufeff", "\u200bprinter\ufeff"},
        {"\u180eprinter", "\u180eprinter"},
        {" \t\u3000 ", ""},
        {"", ""},
        {"\xe3\x80", "\xe3\x80"},  // a cut-off sequence is kept as it is
    };
    for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << "input: '" << c.in << "'";
}

TEST(PrinterResolve, LiteralAddressesNeedNoLookup) {
    auto v4 = resolve_printer_address("192.168.1.80", 9100, no_lookup());
    ASSERT_TRUE(std::holds_alternative<PrinterAddress>(v4));
    EXPECT_EQ(std::get<PrinterAddress>(v4).family(), AF_INET);
    EXPECT_EQ(std::get<PrinterAddress>(v4).port(), 9100);

    auto v6 = resolve_printer_address("2001:db8::10", 9100, no_lookup());
    ASSERT_TRUE(std::holds_alternative<PrinterAddress>(v6));
    const auto& a = std::get<PrinterAddress>(v6);
    EXPECT_EQ(a.family(), AF_INET6);
    EXPECT_EQ(a.port(), 9100);
    const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(&a.storage);
    // Flow label and scope must be zero because connect would take leftover values in them as part
    // of the destination.
    EXPECT_EQ(sin6->sin6_flowinfo, 0u);
    EXPECT_EQ(sin6->sin6_scope_id, 0u);
}

TEST(PrinterResolve, NamesGoToTheLookupAndOnlyTheFirstAddressIsKept) {
    std::string asked;
    NameLookup lookup = [&](const std::string& host, std::uint16_t port) -> Result<std::vector<PrinterAddress>> {
        asked = host;
        // The two addresses differ only in port, 9100 as asked and then 1, so reading 9100 back
        // shows that the first one was kept.
        return std::vector<PrinterAddress>{loopback_v4(port), loopback_v4(1)};
    };
    auto answer = resolve_printer_address("printer.shop.test", 9100, lookup);
    EXPECT_EQ(asked, "printer.shop.test");
    ASSERT_TRUE(std::holds_alternative<PrinterAddress>(answer));
    EXPECT_EQ(std::get<PrinterAddress>(answer).port(), 9100);

    // An empty answer and a failed lookup are separate alternatives here, although the job reports
    // both as PRINTER_UNREACHABLE.
    EXPECT_TRUE(std::holds_alternative<NoAddress>(resolve_printer_address("x.test", 1, fixed_lookup({}))));
    NameLookup failing = [](const std::string&, std::uint16_t) -> Result<std::vector<PrinterAddress>> {
        return err("no such host");
    };
    EXPECT_TRUE(std::holds_alternative<ResolveError>(resolve_printer_address("x.test", 1, failing)));
}

// ---- the job against loopback sockets ----

TEST(PrinterNetworkJob, BytesArriveUnchangedAtTheSink) {
    // 300 rounds of 256 values make 76,800 bytes, more than the sink's 65,536-byte read buffer, so
    // the content has to survive being received in several pieces. Every byte value occurs, so any
    // text conversion would show.
    const auto bytes = every_byte_value(300);
    for (const char* host : {"  127.0.0.1 ", "\t127.0.0.1\u00a0\u3000", "127.0.0.1"}) {
        Sink sink;
        auto received = sink.receive_one();
        auto r = send_to_network_printer({host, sink.port()}, bytes, with_lookup(no_lookup()));
        ASSERT_TRUE(r) << host << ": " << describe(r);
        EXPECT_EQ(received.get(), bytes) << host;
    }
}

// No lookup thread is started for an address, so the job does not wait on
// one either: even with no time at all for a lookup, it prints.
TEST(PrinterNetworkJob, AddressHostNeedsNoTimeForALookup) {
    Sink sink;
    auto received = sink.receive_one();
    JobSettings settings = with_lookup(no_lookup());
    settings.resolve_timeout = std::chrono::milliseconds(0);
    auto r = send_to_network_printer({"127.0.0.1", sink.port()}, every_byte_value(), settings);
    ASSERT_TRUE(r) << describe(r);
    EXPECT_EQ(received.get(), every_byte_value());
}

TEST(PrinterNetworkJob, IPv6LiteralConnectsOverIPv6) {
    if (!testing::ipv6_loopback_available()) GTEST_SKIP() << "no IPv6 loopback here";
    Sink sink(AF_INET6);
    auto received = sink.receive_one();
    const auto bytes = every_byte_value();
    auto r = send_to_network_printer({" ::1 ", sink.port()}, bytes, with_lookup(no_lookup()));
    ASSERT_TRUE(r) << describe(r);
    EXPECT_EQ(received.get(), bytes);
}

TEST(PrinterNetworkJob, NameGoesToTheLookedUpAddress) {
    Sink sink;
    auto received = sink.receive_one();
    const std::vector<std::uint8_t> bytes{0x1b, 0x40, 'O', 'K', 0x0a};
    auto r = send_to_network_printer({"till-printer.test", sink.port()}, bytes,
                                     with_lookup(fixed_lookup({loopback_v4(sink.port())})));
    ASSERT_TRUE(r) << describe(r);
    EXPECT_EQ(received.get(), bytes);
}

TEST(PrinterNetworkJob, EmptyBytesConnectAndClose) {
    Sink sink;
    auto received = sink.receive_one();
    // The sink's future becomes ready only after an accept followed by end of stream, so an empty
    // result proves that the job connected and closed even with nothing to send.
    auto r = send_to_network_printer({"127.0.0.1", sink.port()}, {}, with_lookup(no_lookup()));
    ASSERT_TRUE(r) << describe(r);
    EXPECT_TRUE(received.get().empty());
}

TEST(PrinterNetworkJob, BlankHostOrPortZeroIsRefusedBeforeAnyLookupOrSocket) {
    Sink sink;
    // Each case has one bad part: port 0 with a good host, or a blank host with the sink's open
    // port. The refusal can therefore only come from that part.
    const NetworkTarget cases[] = {
        {"127.0.0.1", 0}, {"", sink.port()}, {" \t ", sink.port()}, {"\u3000\u00a0\u2028", sink.port()}};
    for (const auto& target : cases) {
        auto r = send_to_network_printer(target, every_byte_value(), with_lookup(no_lookup()));
        EXPECT_EQ(describe(r), "PRINTER_ADDRESS_INVALID") << "'" << target.host << "':" << target.port;
    }
    // The kernel completes a connection before anyone accepts it, so even a brief attempt by the
    // job would show up here.
    EXPECT_FALSE(sink.has_waiting_connection());
}

TEST(PrinterNetworkJob, RefusedPortIsUnreachableAtOnce) {
    ClosedPort closed;
    auto start = Clock::now();
    auto r = send_to_network_printer({"127.0.0.1", closed.port()}, every_byte_value());
    EXPECT_EQ(describe(r), "PRINTER_UNREACHABLE");
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST(PrinterNetworkJob, ConnectionThatIsNeverAnsweredGivesUpAfterItsTimeOut) {
    FullBacklog silent;
    auto start = Clock::now();
    // A refused port gives the same error code, so only the elapsed time shows that this attempt
    // really went unanswered.
    auto r = send_to_network_printer({"127.0.0.1", silent.port()}, every_byte_value());
    auto took = Clock::now() - start;
    EXPECT_EQ(describe(r), "PRINTER_UNREACHABLE");
    EXPECT_GE(took, 1s);  // it did wait for the connection
    EXPECT_LT(took, 6s);  // and not much past its time-out
}

TEST(PrinterNetworkJob, OnlyTheFirstLookedUpAddressIsTried) {
    ClosedPort closed;
    Sink sink;
    // The target names the sink's port while the first address holds the closed one. A job that
    // fell back to the second address, or put the target's port in place of the address's own,
    // would reach the sink and fail the test.
    auto r = send_to_network_printer({"dual.test", sink.port()}, every_byte_value(),
                                     with_lookup(fixed_lookup({loopback_v4(closed.port()), loopback_v4(sink.port())})));
    EXPECT_EQ(describe(r), "PRINTER_UNREACHABLE");
    EXPECT_FALSE(sink.has_waiting_connection());
}

TEST(PrinterNetworkJob, LookupWithoutAnAddressIsUnreachableWithoutWaitingForTheDeadline) {
    const NameLookup cases[] = {
        [](const std::string&, std::uint16_t) -> Result<std::vector<PrinterAddress>> { return err("NXDOMAIN"); },
        fixed_lookup({}),
        // The resolver thread ends without answering.
        [](const std::string&, std::uint16_t) -> Result<std::vector<PrinterAddress>> {
            // An exception that escapes a thread's function ends the whole process, so getting an
            // ordinary error back shows that it was contained.
            throw std::runtime_error("resolver broke");
        },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto start = Clock::now();
        auto r = send_to_network_printer({"printer.test", 9100}, every_byte_value(), with_lookup(cases[i]));
        EXPECT_EQ(describe(r), "PRINTER_UNREACHABLE") << "case " << i;
        EXPECT_LT(Clock::now() - start, 1s) << "case " << i;
    }
}

// A lookup that answers only when the test lets it, with the sink's address.
struct SlowLookup {
    // The mutex guards both flags. Each wait checks its flag as a predicate, so a release or
    // finish that happens before the wait begins is not lost.
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    bool finished = false;

    void release() {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    }
    bool wait_finished(std::chrono::milliseconds limit) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, limit, [&] { return finished; });
    }
};

TEST(PrinterNetworkJob, SlowLookupIsUnreachableAfterTheDeadlineAndItsLateAnswerIsDropped) {
    Sink sink;
    // Shared ownership keeps the mutex and flags alive for a lookup still running after the job
    // has returned. The port is copied into the lambda for the same reason, so it touches none of
    // the test's locals.
    auto slow = std::make_shared<SlowLookup>();
    NameLookup lookup = [slow, port = sink.port()](const std::string&,
                                                   std::uint16_t) -> Result<std::vector<PrinterAddress>> {
        std::unique_lock lock(slow->m);
        slow->cv.wait(lock, [&] { return slow->released; });
        slow->finished = true;
        slow->cv.notify_all();
        return std::vector<PrinterAddress>{loopback_v4(port)};
    };

    auto start = Clock::now();
    auto r = send_to_network_printer({"slow.test", sink.port()}, every_byte_value(), with_lookup(lookup));
    auto took = Clock::now() - start;
    EXPECT_EQ(describe(r), "PRINTER_UNREACHABLE");
    EXPECT_GE(took, 1500ms);
    EXPECT_LT(took, 4s);

    slow->release();
    ASSERT_TRUE(slow->wait_finished(5s));
    // The finished flag is set before the lookup returns its address, so a job that wrongly used
    // the late answer would connect slightly afterwards. The pause gives such a connection time to
    // appear.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(sink.has_waiting_connection());
}

TEST(PrinterNetworkJob, SmallTicketToAPrinterThatNeverReadsSucceeds) {
    Sink sink;
    std::thread acceptor([&] { sink.accept_and_hold(); });
    // 4 rounds of 256 values are 1,024 bytes, which the socket buffers hold without the peer
    // reading. Success therefore means the system took the bytes, not that the printer consumed
    // them.
    auto r = send_to_network_printer({"127.0.0.1", sink.port()}, every_byte_value(4));
    acceptor.join();
    EXPECT_TRUE(r) << describe(r);
}

TEST(PrinterNetworkJob, PrinterThatNeverReadsFailsOnceTheSendBufferIsFull) {
    Sink sink;
    std::thread acceptor([&] { sink.accept_and_hold(); });
    JobSettings settings;
    settings.write_timeout = 200ms;  // the 5 s of production only makes this test slow
    // 64u << 20 is 67,108,864 bytes, meant to exceed what both ends' socket buffers can hold, so
    // the job must block part way.
    const std::vector<std::uint8_t> big(64u << 20, 0x41);
    auto r = send_to_network_printer({"127.0.0.1", sink.port()}, big, settings);
    acceptor.join();
    EXPECT_EQ(describe(r), "PRINTER_WRITE_FAILED");
}

TEST(PrinterNetworkJob, PrinterThatDropsTheConnectionMidTicketIsAWriteFailureNotACrash) {
    // The printer hangs up while the job is blocked on a full send buffer: its
    // FIN and then its reset make the next send fail with EPIPE, which raises
    // SIGPIPE unless the send asks not to.
    Sink sink;
    const auto port = sink.port();
    auto dropped = std::async(std::launch::async, [&] {
        sink.accept_and_hold();
        // The pause lets the job fill the buffers and block first. The hang-up then comes after
        // about 250 ms, well before the default write time-out, which would give the same error
        // code and hide what is being tested.
        std::this_thread::sleep_for(200ms);
        sink.shut_down_held_for_writing();
        std::this_thread::sleep_for(50ms);
        sink.close_held();
    });
    const std::vector<std::uint8_t> big(64u << 20, 0x41);
    auto r = send_to_network_printer({"127.0.0.1", port}, big);
    // Waits for the hang-up thread and rethrows anything its socket checks threw, so a broken
    // set-up is not mistaken for a result.
    dropped.get();
    EXPECT_EQ(describe(r), "PRINTER_WRITE_FAILED");
}

}  // namespace
}  // namespace caisse::printer::network
