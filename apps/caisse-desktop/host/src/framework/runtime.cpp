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

Runtime::~Runtime() {
    guard_.reset();
    io_.stop();
    for (auto& t : workers_) t.join();
    pool_.stop();
    pool_.join();
}

}  // namespace caisse::framework
