#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include "lan_display/assets.hpp"
#include "lan_display/hub.hpp"

namespace caisse::lan_display {

// Connections holding a place, per server start.
struct ConnectionCounters {
    std::atomic<std::size_t> plain_connections{0};
    std::atomic<std::size_t> overflow_connections{0};
};

// What a start hands to the accept loop and every connection it serves.
struct LanServerContext {
    std::shared_ptr<LanHub> hub;
    std::shared_ptr<const DisplayAssets> assets;
    std::shared_ptr<ConnectionCounters> counters = std::make_shared<ConnectionCounters>();
};

enum class Admission { plain, overflow, refused };

// Plain places first; beyond them only as many as there are free display
// places, and those connections may only open an event stream.
Admission admit_connection(const LanServerContext& ctx);

// One accepted connection. Its counter place is given back exactly once:
// when its event stream is answered, or when the record goes.
class LanConnection {
public:
    LanConnection(std::shared_ptr<ConnectionCounters> counters, Admission admission)
        : counters_(std::move(counters)), overflow_(admission == Admission::overflow) {
        slot_ = overflow_ ? &counters_->overflow_connections : &counters_->plain_connections;
    }
    LanConnection(const LanConnection&) = delete;
    LanConnection& operator=(const LanConnection&) = delete;
    ~LanConnection() { release_slot(); }

    bool overflow() const { return overflow_; }
    bool event_stream() const { return event_stream_.load(std::memory_order_acquire); }
    void mark_event_stream() { event_stream_.store(true, std::memory_order_release); }

    void release_slot() {
        std::atomic<std::size_t>* slot = nullptr;
        {
            std::lock_guard lock(mutex_);
            slot = std::exchange(slot_, nullptr);
        }
        if (slot) slot->fetch_sub(1, std::memory_order_acq_rel);
    }

private:
    std::shared_ptr<ConnectionCounters> counters_;  // keeps an old server's counters alive
    std::mutex mutex_;
    std::atomic<std::size_t>* slot_ = nullptr;
    std::atomic<bool> event_stream_{false};
    const bool overflow_;
};

}  // namespace caisse::lan_display
