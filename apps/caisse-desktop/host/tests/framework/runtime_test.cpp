/*
 * Drives coroutines to their end with block_on and, from inside them, hands plain callables to
 * run_blocking. One test checks that strings captured and returned by such jobs survive the trip,
 * the other that an exception thrown in a job reaches the awaiting coroutine.
 */
#include "framework/runtime.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "framework/result.hpp"

using namespace caisse;
namespace asio = boost::asio;

// Jobs that own memory come back intact (a double destruction here shows up
// as a crash or a sanitizer report).
TEST(Runtime, RunBlockingCarriesOwningJobsAndResults) {
    framework::Runtime runtime(2, 2);
    auto main_id = std::this_thread::get_id();
    auto body = [&runtime, main_id]() -> asio::awaitable<Result<std::string>> {
        std::string text(1000, 'x');
        // Jobs are named before the co_await (see run_blocking).
        auto where = [text, main_id] { return std::this_thread::get_id() != main_id ? text.size() : 0u; };
        auto pool_thread = co_await runtime.run_blocking(std::move(where));
        auto append = [text]() -> Result<std::string> { return text + "!"; };
        Result<std::string> r = co_await runtime.run_blocking(std::move(append));
        // The first job yields 1000 only when it runs off the calling thread and 0 otherwise; the
        // second appends one character, hence the 1001 below.
        if (pool_thread != 1000u) co_return err("ran on the wrong thread");
        co_return r;
    };
    Result<std::string> out = runtime.block_on(body());
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->size(), 1001u);
}

TEST(Runtime, RunBlockingRethrowsInTheCoroutine) {
    framework::Runtime runtime(1, 1);
    auto body = [&runtime]() -> asio::awaitable<bool> {
        try {
            // The spelled-out int makes this a job with a result, although it never returns one.
            co_await runtime.run_blocking([]() -> int { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            co_return true;
        }
        co_return false;
    };
    EXPECT_TRUE(runtime.block_on(body()));
}
