#pragma once

// Boost 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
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

    // Tells blocking jobs that the runtime is stopping, ends the tasks and
    // waits for the jobs still running: at most `grace` when one is given.
    // False when a job was still running then (the process should exit
    // without waiting for it). Call it from a thread that is not the runtime's.
    bool shutdown(std::optional<std::chrono::milliseconds> grace);
    bool stop_requested() const { return stop_.stop_requested(); }
    // From inside a blocking job: whether the runtime running it is stopping.
    // Jobs that wait on the network poll it (libcurl's progress callback) so
    // that closing the till never waits for a slow server. False elsewhere.
    static bool job_stop_requested();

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
    //
    // g++ 12 destroys the captures of a lambda written inside a co_await
    // expression twice. Name the job first, then await it:
    //     auto job = [text] { ... };
    //     auto r = co_await runtime.run_blocking(std::move(job));
    template <class F>
    asio::awaitable<std::invoke_result_t<std::decay_t<F>>> run_blocking(F&& f) {
        return run_shared_job(std::make_shared<std::decay_t<F>>(std::forward<F>(f)));
    }

    // Blocks a thread that is not one of the runtime's until `a` completes on
    // the runtime (the boot watchdog does this).
    template <class T>
    T block_on(asio::awaitable<T> a) {
        // use_future needs a default-constructible value: carry it in an optional.
        auto wrapped = [](asio::awaitable<T> inner) -> asio::awaitable<std::optional<T>> {
            co_return std::optional<T>(co_await std::move(inner));
        };
        auto fut = asio::co_spawn(io_, wrapped(std::move(a)), asio::use_future);
        return std::move(*fut.get());
    }
    void block_on(asio::awaitable<void> a) { asio::co_spawn(io_, std::move(a), asio::use_future).get(); }

private:
    template <class F>
    asio::awaitable<std::invoke_result_t<F>> run_shared_job(std::shared_ptr<F> job) {
        using R = std::invoke_result_t<F>;
        static_assert(!std::is_void_v<R>, "return a value (Result<void> for no value)");
        auto initiation = [this, job](auto handler) {
            auto ex = asio::get_associated_executor(handler, io_.get_executor());
            asio::post(pool_, [this, job, handler = std::move(handler), ex]() mutable {
                set_job_runtime(this);
                std::exception_ptr ep;
                std::optional<R> r;
                try {
                    r.emplace((*job)());
                } catch (...) {
                    ep = std::current_exception();
                }
                asio::post(ex, [handler = std::move(handler), ep, r = std::move(r)]() mutable {
                    std::move(handler)(ep, std::move(r));
                });
            });
        };
        std::optional<R> out =
            co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, std::optional<R>)>(
                initiation, asio::use_awaitable);
        co_return std::move(*out);
    }

    static void set_job_runtime(const Runtime* runtime);

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    asio::thread_pool pool_;
    std::vector<std::thread> workers_;
    std::stop_source stop_;
    std::mutex shutdown_mutex_;  // one shutdown at a time
    std::thread pool_joiner_;
    std::mutex drained_mutex_;
    std::condition_variable drained_cv_;
    bool drained_ = false;  // under drained_mutex_
};

}  // namespace caisse::framework
