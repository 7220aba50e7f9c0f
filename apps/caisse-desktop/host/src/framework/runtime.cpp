/*
 * Worker threads run the io_context until shutdown() stops it. Shutdown flags the stop, joins the
 * workers, then lets a helper thread join the blocking pool while the caller waits. A later call
 * skips the teardown and only waits, so the destructor still waits without limit after a shutdown
 * that timed out.
 */
#include "framework/runtime.hpp"

#include <string>

#include "framework/log.hpp"

namespace caisse::framework {

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : guard_(asio::make_work_guard(io_)), pool_(blocking_threads == 0 ? 1 : blocking_threads) {
    if (workers == 0) workers = 1;
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) {
        workers_.emplace_back([this] {
            for (;;) {
                try {
                    // The work guard keeps run() from returning while idle. After an exception it
                    // can be called again without a restart.
                    io_.run();
                    return;
                } catch (const std::exception& e) {
                    // A task that throws is a bug; keep the runtime serving the others.
                    log_line("runtime", std::string("task failed: ") + e.what());
                }
            }
        });
    }
}

namespace {
// Set on a pool thread before each job; null on other threads, which therefore read as not
// stopping.
thread_local const Runtime* job_runtime = nullptr;
}  // namespace

void Runtime::set_job_runtime(const Runtime* runtime) { job_runtime = runtime; }

bool Runtime::job_stop_requested() { return job_runtime && job_runtime->stop_requested(); }

bool Runtime::shutdown(std::optional<std::chrono::milliseconds> grace) {
    std::lock_guard once(shutdown_mutex_);
    // The joiner is tested first, so drained_ is read without its mutex only when no joiner thread
    // exists.
    if (!pool_joiner_.joinable() && !drained_) {
        stop_.request_stop();
        guard_.reset();
        io_.stop();
        for (auto& t : workers_) t.join();
        workers_.clear();
        pool_.stop();  // jobs not yet started never start
        pool_joiner_ = std::thread([this] {
            pool_.join();
            std::lock_guard lock(drained_mutex_);
            drained_ = true;
            drained_cv_.notify_all();
        });
    }
    std::unique_lock lock(drained_mutex_);
    const auto done = [this] { return drained_; };
    if (!grace) {
        drained_cv_.wait(lock, done);
    } else if (!drained_cv_.wait_for(lock, *grace, done)) {
        return false;
    }
    lock.unlock();
    if (pool_joiner_.joinable()) pool_joiner_.join();
    return true;
}

Runtime::~Runtime() { shutdown(std::nullopt); }

}  // namespace caisse::framework
