/*
 * Covers the step from a named page command to its answer, and the argument reader that commands
 * use. The dispatcher looks the name up in the command table and either answers on the spot or
 * starts a task on the runtime. A service that was not supplied gives a "not available" error, and
 * an unknown name is returned to the caller as not handled. The FRONTEND_READY flag is global to
 * the process, so tests that check it reset it first.
 */
#include "dispatch.hpp"

#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <future>

#include "framework/args.hpp"
#include "support/answer.hpp"

using namespace caisse;
using namespace std::chrono_literals;
namespace asio = boost::asio;

namespace {

using Answer = test_support::AnswerCapture;

// The answer is shared because the call takes its responder from it while the test keeps it to
// read the future.
framework::CommandCall make_call(std::string name, Json args, const std::shared_ptr<Answer>& answer,
                                 std::string label = "main") {
    return framework::CommandCall{std::move(name), std::move(args), std::move(label), answer->respond};
}

}  // namespace

TEST(Dispatcher, UnknownNamesAreNotHandledAndLeaveTheFlag) {
    framework::Runtime runtime(1, 1);
    Dispatcher d(runtime, {});
    FRONTEND_READY = false;
    // Near misses of real names: other case, a trailing space, a bare prefix, a plural and the
    // empty string. Names must match exactly, without trimming or prefix matching.
    for (const char* name : {"Frontend_ready", "frontend_ready ", "frontend", "FRONTEND_READY", "", "print",
                             "lan_display_start_", "generate_terminal_keys"}) {
        auto answer = std::make_shared<Answer>();
        auto call = make_call(name, Json::object(), answer);
        EXPECT_FALSE(d.invoke_handler(call)) << name;
        // An unknown call must be left unanswered as well as refused, since false tells the caller
        // that the dispatcher did not deal with it. A zero wait only looks at the state.
        EXPECT_EQ(answer->future.wait_for(0s), std::future_status::timeout) << name;
    }
    EXPECT_FALSE(FRONTEND_READY.load());
}

TEST(Dispatcher, FrontendReadySetsTheFlagAndIgnoresArguments) {
    framework::Runtime runtime(1, 1);
    Dispatcher d(runtime, {});
    FRONTEND_READY = false;
    // Unexpected arguments must not turn the signal into an error, and the answer is null either
    // way.
    for (Json args : {Json::object(), Json{{"anything", 1}}}) {
        auto answer = std::make_shared<Answer>();
        auto call = make_call("frontend_ready", args, answer);
        ASSERT_TRUE(d.invoke_handler(call));
        auto [ok, value] = answer->future.get();
        EXPECT_TRUE(ok);
        EXPECT_TRUE(value.is_null());
        EXPECT_TRUE(FRONTEND_READY.load());
    }
}

TEST(Dispatcher, EveryNameIsHandledAndUnwiredBodiesSaySo) {
    framework::Runtime runtime(1, 1);
    Dispatcher d(runtime, {});
    // Ties the test to the size of the table, so adding or removing a command means updating this
    // number.
    ASSERT_EQ(command_table().size(), 15u);
    for (const auto& entry : command_table()) {
        // This command succeeds without any service, so it is the exception to the error checked
        // below.
        if (entry.name == "frontend_ready") continue;
        auto answer = std::make_shared<Answer>();
        auto call = make_call(std::string(entry.name), Json::object(), answer);
        ASSERT_TRUE(d.invoke_handler(call)) << entry.name;
        auto [ok, value] = answer->future.get();
        EXPECT_FALSE(ok);
        // The error carries the command's own name, so an entry wired to the wrong name would show
        // up here.
        EXPECT_EQ(value, not_available_error(entry.name));
    }
}

TEST(Dispatcher, TasksRunOnTheRuntimeAndDoNotDelayInlineCommands) {
    framework::Runtime runtime(2, 2);
    std::promise<void> release;
    auto released = release.get_future().share();
    CommandServices services;
    // The captures live in the lambda object, not in the coroutine frame. The stored service must
    // therefore stay alive while a task started from it still uses them.
    services.print_raw = [&runtime, released](const framework::CommandCall&) -> asio::awaitable<Result<Json>> {
        // Waits on the blocking pool, as a slow printer would.
        co_await runtime.run_blocking([released] {
            released.wait();
            return 0;
        });
        co_return Json(nullptr);
    };
    // An inline service returns its result directly instead of an awaitable. Echoing the name and
    // the label shows that both reach the service unchanged.
    services.lan_display_inline = [](const framework::CommandCall& call) -> Result<Json> {
        return Json{{"called", call.name}, {"by", call.window_label}};
    };
    Dispatcher d(runtime, std::move(services));

    auto slow = std::make_shared<Answer>();
    auto print = make_call("print_raw", Json::object(), slow);
    ASSERT_TRUE(d.invoke_handler(print));

    auto quick = std::make_shared<Answer>();
    auto status = make_call("lan_display_status", Json::object(), quick, "customer-display");
    ASSERT_TRUE(d.invoke_handler(status));
    // The inline answer is there as soon as invoke_handler returns.
    ASSERT_EQ(quick->future.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(quick->future.get().value, (Json{{"called", "lan_display_status"}, {"by", "customer-display"}}));
    // The print is still held by the gate, so the quick answer cannot have waited for it.
    // Releasing the gate afterwards lets the print complete normally.
    EXPECT_EQ(slow->future.wait_for(50ms), std::future_status::timeout);
    release.set_value();
    EXPECT_TRUE(slow->future.get().ok);
}

TEST(Dispatcher, AFailingTaskAnswersItsErrorString) {
    framework::Runtime runtime(1, 1);
    CommandServices services;
    services.list_system_printers = [](const framework::CommandCall&) -> asio::awaitable<Result<Json>> {
        // An error returned by the service's coroutine must arrive as a rejected answer with the
        // same text, with nothing added by the dispatcher.
        co_return err("PRINTER_QUEUE_UNAVAILABLE");
    };
    Dispatcher d(runtime, std::move(services));
    auto answer = std::make_shared<Answer>();
    auto call = make_call("list_system_printers", Json::object(), answer);
    ASSERT_TRUE(d.invoke_handler(call));
    auto [ok, value] = answer->future.get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(value, "PRINTER_QUEUE_UNAVAILABLE");
}

TEST(ArgReader, OptionalPortAbsentAndNullAreTheSame) {
    Json absent = {{"secret", "k"}};
    Json null_port = {{"secret", "k"}, {"port", nullptr}};
    framework::ArgReader a("lan_display_start", absent), b("lan_display_start", null_port);
    // Two layers are checked: the read itself succeeds, and the value inside it is empty. A
    // missing optional port is thus different from a bad one, which would be an error.
    ASSERT_TRUE(a.optional_integer("port").ok());
    ASSERT_TRUE(b.optional_integer("port").ok());
    EXPECT_FALSE(a.optional_integer("port")->has_value());
    EXPECT_FALSE(b.optional_integer("port")->has_value());
}

TEST(ArgReader, ErrorsNameTheCommandAndTheKey) {
    struct Case {
        Json args;
        bool ok;
    };
    // Only the exact key with a text value is accepted. A missing key, a number, null, snake case
    // and a capital first letter are all refused.
    const Case cases[] = {
        {{{"terminalId", "T1"}}, true},   {Json::object(), false},         {{{"terminalId", 12}}, false},
        {{{"terminal_id", "T1"}}, false}, {{{"TerminalId", "T1"}}, false}, {{{"terminalId", nullptr}}, false},
    };
    for (const auto& c : cases) {
        framework::ArgReader r("has_terminal_key", c.args);
        auto v = r.string("terminalId");
        EXPECT_EQ(v.ok(), c.ok) << c.args.dump();
        if (!v) {
            // The message is searched for both names without fixing its wording, so a page
            // developer can tell which call and which argument failed.
            EXPECT_NE(v.error().find("has_terminal_key"), std::string::npos);
            EXPECT_NE(v.error().find("terminalId"), std::string::npos);
        }
    }
}

TEST(ArgReader, BytesMustBeWholeNumbersFrom0To255) {
    struct Case {
        Json bytes;
        bool ok;
    };
    // Both 0 and 255 are allowed, and so is an empty array. Values are not rounded, wrapped or
    // converted: 256, -1, 1.5 and the text "1" are refused, as is a string in place of the array.
    const Case cases[] = {{Json::array({0, 1, 255}), true},
                          {Json::array(), true},
                          {Json::array({256}), false},
                          {Json::array({-1}), false},
                          {Json::array({1.5}), false},
                          {Json::array({"1"}), false},
                          {Json("abc"), false}};
    for (const auto& c : cases) {
        Json args = {{"bytes", c.bytes}};
        EXPECT_EQ(framework::ArgReader("print_raw", args).bytes("bytes").ok(), c.ok) << c.bytes.dump();
    }
}
