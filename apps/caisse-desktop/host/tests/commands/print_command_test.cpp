/*
 * Runs the print and list commands as coroutines on a real runtime and checks the answer the page
 * would get. Each call is paired with a future: a small dispatcher awaits the command body, then
 * resolves or rejects the call, and the test thread blocks on the future. System printing goes to
 * a fake that records jobs and can fail, throw or block on request, while network printing goes to
 * a loopback listener. The last tests hold a job open to check which thread runs it and what
 * happens to a waiting job at shutdown.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands/printer.hpp"
#include "framework/args.hpp"
#include "loopback.hpp"
#include "support/answer.hpp"

namespace caisse::printer {
namespace {

using namespace std::chrono_literals;

using Answer = test_support::PageAnswer;

// The two halves of one call: the call is moved into the coroutine that answers it, while the
// future stays with the test.
struct PendingCall {
    framework::CommandCall call;
    std::future<Answer> answer;
};

PendingCall make_call(const char* name, Json args) {
    test_support::AnswerCapture capture;
    // Members of a braced list are initialised left to right, so the responder is taken before the
    // future is moved out of the capture.
    return {framework::CommandCall{name, std::move(args), "main", capture.respond}, std::move(capture.future)};
}

// The host's dispatcher runs a task body and answers the call with its result.
void answer(const framework::CommandCall& call, const Result<Json>& r) {
    if (r)
        call.respond.resolve(*r);
    else
        call.respond.reject(r.error());
}

// The call is taken by value so that it lives in the coroutine frame until it has been answered.
// The runtime and the queues are only references and must outlive the task.
boost::asio::awaitable<void> dispatch_print(framework::Runtime& runtime, PrintQueues& queues,
                                            framework::CommandCall call) {
    auto body = print_raw_command(runtime, queues, call);
    Result<Json> r = co_await std::move(body);
    answer(call, r);
}

// Follows the same path as dispatch_print, with the same lifetime rules, for the command that
// lists queues.
boost::asio::awaitable<void> dispatch_list(framework::Runtime& runtime, PrintQueues& queues,
                                           framework::CommandCall call) {
    auto body = list_system_printers_command(runtime, queues, call);
    Result<Json> r = co_await std::move(body);
    answer(call, r);
}

Answer wait(std::future<Answer>& f) {
    // A lost answer fails the test after ten seconds instead of hanging the whole run. The future
    // is used up by get, so each call can be waited for once.
    if (f.wait_for(10s) != std::future_status::ready) throw std::runtime_error("call was never answered");
    return f.get();
}

// System queues as the test sets them up.
class FakeQueues final : public PrintQueues {
public:
    struct Printed {
        std::string queue;
        std::vector<std::uint8_t> bytes;
        std::thread::id thread;
    };

    Result<std::vector<std::string>> list() override {
        // Throwing stands for a listing that breaks off, as opposed to one that returns an error
        // result.
        if (list_throws) throw std::runtime_error("listing broke");
        return names;
    }
    Result<void> print(const std::string& queue, std::span<const std::uint8_t> bytes) override {
        {
            // The job is recorded before the hook runs, so a job that blocks or throws still
            // counts as started. The lock is released first, because the hook may wait for a long
            // time and must not hold up other jobs that need to record themselves.
            std::lock_guard lock(m);
            printed.push_back({queue, {bytes.begin(), bytes.end()}, std::this_thread::get_id()});
        }
        if (during_print) during_print();
        if (print_throws) throw std::runtime_error("job broke");
        return answer;
    }

    std::mutex m;
    std::vector<Printed> printed;
    std::vector<std::string> names;
    // Returned by print as it is. Left untouched it stands for success, which the tests that
    // expect an ok answer rely on.
    Result<void> answer;
    bool list_throws = false;
    bool print_throws = false;
    // Runs on whichever thread executes the job, so it can signal the test and then hold that
    // thread.
    std::function<void()> during_print;
};

Json system_print(const char* queue, Json bytes) {
    return {{"target", {{"kind", "system"}, {"queue", queue}}}, {"bytes", std::move(bytes)}};
}

class PrinterCommand : public ::testing::Test {
protected:
    // Blocks the test thread until the call is answered. A job that ran has therefore finished
    // recording by then, and the test can read the printed list without taking the lock.
    Answer serve_print(Json args, PrintQueues& queues) {
        auto pending = make_call("print_raw", std::move(args));
        runtime.spawn(dispatch_print(runtime, queues, std::move(pending.call)));
        return wait(pending.answer);
    }
    Answer serve_list(PrintQueues& queues) {
        auto pending = make_call("list_system_printers", Json::object());
        runtime.spawn(dispatch_list(runtime, queues, std::move(pending.call)));
        return wait(pending.answer);
    }

    // Declared first so the runtime, which joins its pool, goes away before them.
    FakeQueues queues;
    // One worker and two blocking-pool threads. With a single worker, a job that ran on it by
    // mistake would stall every other task, which the long-print test would notice.
    framework::Runtime runtime{1, 2};
};

// Opens the gate on every way out of a test, so no pool thread stays blocked.
struct OpenOnExit {
    std::promise<void>& gate;
    // A test that opened the gate itself makes this second set_value throw. The exception has to
    // be swallowed here, since one leaving a destructor would end the process.
    ~OpenOnExit() {
        try {
            gate.set_value();
        } catch (const std::future_error&) {
        }
    }
};

TEST_F(PrinterCommand, NetworkPrintSendsTheBytesAndAnswersNull) {
    testing::Sink sink;
    // Receiving is set up before the print starts, and its result is collected after the answer
    // has arrived.
    auto received = sink.receive_one();
    const auto bytes = testing::every_byte_value(2);
    auto answer = serve_print(
        {{"target", {{"kind", "network"}, {"host", "  127.0.0.1 "}, {"port", sink.port()}, {"name", "Comptoir"}}},
         {"bytes", bytes}},
        queues);
    EXPECT_TRUE(answer.ok) << answer.error();
    EXPECT_TRUE(answer.value.is_null());
    EXPECT_EQ(received.get(), bytes);
    EXPECT_TRUE(queues.printed.empty());
}

TEST_F(PrinterCommand, FailureAnswerIsTheBareCode) {
    // Port 0 gets through argument decoding and is refused by the job itself. The answer must
    // equal the code exactly, with no command name or detail around it.
    auto answer = serve_print(
        {{"target", {{"kind", "network"}, {"host", "127.0.0.1"}, {"port", 0}}}, {"bytes", {1, 2, 3}}}, queues);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error(), "PRINTER_ADDRESS_INVALID");
}

TEST_F(PrinterCommand, BadArgumentsAreRefusedWithoutRunningAJob) {
    // The capital S makes the kind unknown, so the target is refused. The second call has a valid
    // target but a byte of 256, so bytes is refused. The empty record at the end covers both
    // calls.
    auto answer = serve_print({{"target", {{"kind", "System"}, {"queue", "Bar"}}}, {"bytes", {1}}}, queues);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error().rfind(framework::argument_error("print_raw", "target", ""), 0), 0u) << answer.error();

    answer = serve_print(system_print("Bar", {1, 256}), queues);
    EXPECT_EQ(answer.error().rfind(framework::argument_error("print_raw", "bytes", ""), 0), 0u) << answer.error();
    EXPECT_TRUE(queues.printed.empty());
}

TEST_F(PrinterCommand, SystemTargetHandsTheBytesUnchangedToTheQueue) {
    const auto bytes = testing::every_byte_value();
    auto answer = serve_print(system_print("Cuisine", bytes), queues);
    EXPECT_TRUE(answer.ok) << answer.error();
    EXPECT_TRUE(answer.value.is_null());
    ASSERT_EQ(queues.printed.size(), 1u);
    EXPECT_EQ(queues.printed[0].queue, "Cuisine");
    EXPECT_EQ(queues.printed[0].bytes, bytes);

    // An error result from the queue must reach the page unchanged, without being replaced by a
    // general print failure.
    queues.answer = err("PRINTER_QUEUE_INVALID");
    answer = serve_print(system_print("Gone", {1}), queues);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error(), "PRINTER_QUEUE_INVALID");
}

TEST_F(PrinterCommand, ListingAnswersTheNamesInTheirOrder) {
    queues.names = {"Kitchen", "Bar", "Accueil"};
    auto answer = serve_list(queues);
    ASSERT_TRUE(answer.ok) << answer.error();
    EXPECT_EQ(answer.value, Json::parse(R"(["Kitchen", "Bar", "Accueil"])"));

    // With no printers the page gets an empty array, not null and not an error.
    queues.names.clear();
    answer = serve_list(queues);
    ASSERT_TRUE(answer.ok) << answer.error();
    EXPECT_EQ(answer.value, Json::array());
}

TEST_F(PrinterCommand, PlatformWithoutQueuesAnswersUnsupported) {
    auto unsupported = make_unsupported_print_queues();
    // The bytes and queue name are valid here, so the refusal comes from the queues object and not
    // from argument decoding.
    EXPECT_EQ(serve_print(system_print("Bar", {1, 2}), *unsupported).error(), "PRINTER_SYSTEM_UNSUPPORTED");
    EXPECT_EQ(serve_list(*unsupported).error(), "PRINTER_SYSTEM_UNSUPPORTED");
}

TEST_F(PrinterCommand, JobThatDoesNotCompleteHasItsOwnAnswer) {
    // Both operations throw instead of returning an error. The commands must turn that into an
    // answer, with a different code for printing and for listing, or the page would wait forever.
    queues.print_throws = true;
    queues.list_throws = true;
    EXPECT_EQ(serve_print(system_print("Bar", {1}), queues).error(), "PRINTER_WRITE_FAILED");
    EXPECT_EQ(serve_list(queues).error(), "PRINTER_QUEUE_UNAVAILABLE");
}

TEST_F(PrinterCommand, LongPrintRunsOnTheBlockingPoolAndLeavesTheRuntimeFree) {
    std::promise<void> entered;
    std::promise<void> gate;
    auto gate_open = gate.get_future().share();
    // Declared after the gate, so it is destroyed first and opens the gate while the promise still
    // exists. Without it, a failed assertion would leave the job blocked and the runtime would
    // hang while joining its pool.
    OpenOnExit open_on_exit{gate};
    queues.during_print = [&entered, gate_open] {
        entered.set_value();
        gate_open.wait();
    };

    auto pending = make_call("print_raw", system_print("Bar", {1}));
    runtime.spawn(dispatch_print(runtime, queues, std::move(pending.call)));
    auto job_started = entered.get_future();
    // Makes sure the job is already blocking before the worker is probed. Otherwise the probe
    // could run ahead of the job and prove nothing.
    ASSERT_EQ(job_started.wait_for(5s), std::future_status::ready);

    // The only worker must still run other tasks while the job blocks.
    std::promise<std::thread::id> worker;
    auto worker_id = worker.get_future();
    // If the job occupied the worker, this task could not run and the wait below would time out.
    boost::asio::post(runtime.executor(), [&worker] { worker.set_value(std::this_thread::get_id()); });
    ASSERT_EQ(worker_id.wait_for(2s), std::future_status::ready);
    gate.set_value();

    auto answer = wait(pending.answer);
    EXPECT_TRUE(answer.ok) << answer.error();
    ASSERT_EQ(queues.printed.size(), 1u);
    // The job's thread differs from the worker's thread, which shows directly that it ran on the
    // pool.
    EXPECT_NE(queues.printed[0].thread, worker_id.get());
}

// Stops the runtime with one job running and another still queued. The queued call must be
// answered as failed, and its job must not reach the printer.
TEST(PrinterCommandShutdown, CallWhoseJobNeverRanIsAnsweredWhenTheRuntimeStops) {
    FakeQueues queues;
    std::promise<void> entered;
    std::promise<void> gate;
    auto gate_open = gate.get_future().share();
    std::atomic<bool> first{true};
    queues.during_print = [&] {
        // A promise can be set only once, so a second job entering the hook must not signal again.
        if (first.exchange(false)) entered.set_value();
        gate_open.wait();
    };
    // Held by pointer so the test can destroy the runtime midway and then look at the result. The
    // queues are declared earlier and outlive it.
    auto runtime = std::make_unique<framework::Runtime>(1, 1);

    // The first job holds the only pool thread; the second waits behind it.
    auto holding = make_call("print_raw", system_print("Bar", {1}));
    runtime->spawn(dispatch_print(*runtime, queues, std::move(holding.call)));
    ASSERT_EQ(entered.get_future().wait_for(5s), std::future_status::ready);
    auto queued = make_call("print_raw", system_print("Bar", {2}));
    runtime->spawn(dispatch_print(*runtime, queues, std::move(queued.call)));
    // Gives the second call time to reach the pool's queue, since nothing signals that it is
    // waiting there.
    std::this_thread::sleep_for(100ms);

    // Destroying the runtime waits for the running job, which waits for the gate, so the gate has
    // to be opened from another thread. The delay lets the stop begin while the second job is
    // still queued.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(200ms);
        gate.set_value();
    });
    runtime.reset();  // stops the pool, which drops the queued job
    opener.join();

    auto answer = wait(queued.answer);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error(), "PRINTER_WRITE_FAILED");
    // Only the first job was recorded, so the failure answer belongs to a job that never started.
    EXPECT_EQ(queues.printed.size(), 1u);
}

}  // namespace
}  // namespace caisse::printer
