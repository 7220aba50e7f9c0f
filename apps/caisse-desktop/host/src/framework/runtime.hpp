#pragma once

// Boost 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <exception>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace caisse::framework {

namespace asio = boost::asio;

// The asynchronous runtime: one io_context served by a few worker threads for
// tasks and sockets, plus a pool for blocking jobs. Never the GTK thread.
class Runtime {
public:
    explicit Runtime(unsigned workers = 2, unsigned blocking_threads = 4);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::io_context& io() { return io_; }
    asio::io_context::executor_type executor() { return io_.get_executor(); }
    asio::thread_pool& blocking_pool() { return pool_; }

    // Starts a coroutine on the runtime; nobody awaits it.
    template <class Awaitable>
    void spawn(Awaitable&& a) {
        asio::co_spawn(io_, std::forward<Awaitable>(a), asio::detached);
    }

    // Runs `f` on the blocking pool and resumes the awaiting coroutine on its
    // own executor with the result. Exceptions are rethrown in the coroutine.
    template <class F>
    asio::awaitable<std::invoke_result_t<F>> run_blocking(F f) {
        using R = std::invoke_result_t<F>;
        static_assert(!std::is_void_v<R>, "return a value (Result<void> for no value)");
        auto out = co_await asio::async_initiate<decltype(asio::use_awaitable),
                                                 void(std::exception_ptr, std::optional<R>)>(
            [this, f = std::move(f)](auto handler) mutable {
                auto ex = asio::get_associated_executor(handler, io_.get_executor());
                asio::post(pool_, [f = std::move(f), handler = std::move(handler), ex]() mutable {
                    std::exception_ptr ep;
                    std::optional<R> r;
                    try {
                        r.emplace(f());
                    } catch (...) {
                        ep = std::current_exception();
                    }
                    asio::post(ex, [handler = std::move(handler), ep, r = std::move(r)]() mutable {
                        std::move(handler)(ep, std::move(r));
                    });
                });
            },
            asio::use_awaitable);
        co_return std::move(*out);
    }

    // Blocks a thread that is not one of the runtime's until `a` completes on
    // the runtime (the boot watchdog does this).
    template <class T>
    T block_on(asio::awaitable<T> a) {
        auto fut = asio::co_spawn(io_, std::move(a), asio::use_future);
        return fut.get();
    }

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    asio::thread_pool pool_;
    std::vector<std::thread> workers_;
};

}  // namespace caisse::framework
