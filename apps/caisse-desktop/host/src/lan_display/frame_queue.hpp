#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace caisse::lan_display {

// One server-sent event, built once per broadcast and shared by every queue.
using Frame = std::shared_ptr<const std::string>;

namespace detail {
struct FrameQueueCore {
    explicit FrameQueueCore(std::size_t cap) : capacity(cap) {}
    std::mutex mutex;
    std::deque<Frame> frames;
    std::size_t capacity;
    bool sender_open = true;
    bool receiver_open = true;
    // Called outside the mutex, from any thread; shared so an offer copies no closure.
    std::shared_ptr<const std::function<void(bool closed)>> wake;
};
}  // namespace detail

// The registry's end of a display's bounded frame queue. Offering never
// waits; dropping the sender closes the queue, which ends the display's
// stream once what it holds is written.
class FrameSender {
public:
    enum class Offer { taken, full, closed };

    FrameSender() = default;
    explicit FrameSender(std::shared_ptr<detail::FrameQueueCore> core) : core_(std::move(core)) {}
    FrameSender(FrameSender&&) noexcept = default;
    FrameSender& operator=(FrameSender&& o) noexcept {
        if (this != &o) {
            close();
            core_ = std::move(o.core_);
        }
        return *this;
    }
    FrameSender(const FrameSender&) = delete;
    FrameSender& operator=(const FrameSender&) = delete;
    ~FrameSender() { close(); }

    Offer offer(Frame frame) {
        std::shared_ptr<const std::function<void(bool closed)>> wake;
        {
            std::lock_guard lock(core_->mutex);
            if (!core_->receiver_open) return Offer::closed;
            if (core_->frames.size() >= core_->capacity) return Offer::full;
            core_->frames.push_back(std::move(frame));
            wake = core_->wake;
        }
        if (wake) (*wake)(false);
        return Offer::taken;
    }

    void close() {
        if (!core_) return;
        std::shared_ptr<const std::function<void(bool closed)>> wake;
        {
            std::lock_guard lock(core_->mutex);
            core_->sender_open = false;
            wake = core_->wake;
        }
        core_.reset();
        if (wake) (*wake)(true);
    }

private:
    std::shared_ptr<detail::FrameQueueCore> core_;
};

// The event stream's end. Dropping it discards what is still queued, and
// every later offer finds the queue closed.
class FrameReceiver {
public:
    FrameReceiver() = default;
    explicit FrameReceiver(std::shared_ptr<detail::FrameQueueCore> core) : core_(std::move(core)) {}
    FrameReceiver(FrameReceiver&&) noexcept = default;
    FrameReceiver& operator=(FrameReceiver&& o) noexcept {
        if (this != &o) {
            close();
            core_ = std::move(o.core_);
        }
        return *this;
    }
    FrameReceiver(const FrameReceiver&) = delete;
    FrameReceiver& operator=(const FrameReceiver&) = delete;
    ~FrameReceiver() { close(); }

    // Called (from any thread) after each frame offered, and with true when the
    // sender goes.
    void set_wake(std::function<void(bool closed)> wake) {
        std::lock_guard lock(core_->mutex);
        core_->wake = std::make_shared<const std::function<void(bool closed)>>(std::move(wake));
    }

    std::optional<Frame> try_take() {
        std::lock_guard lock(core_->mutex);
        if (core_->frames.empty()) return std::nullopt;
        Frame f = std::move(core_->frames.front());
        core_->frames.pop_front();
        return f;
    }

    // The sender is gone and nothing is left to write.
    bool finished() const {
        std::lock_guard lock(core_->mutex);
        return !core_->sender_open && core_->frames.empty();
    }

    bool sender_gone() const {
        std::lock_guard lock(core_->mutex);
        return !core_->sender_open;
    }

    std::size_t size() const {
        std::lock_guard lock(core_->mutex);
        return core_->frames.size();
    }

    void close() {
        if (!core_) return;
        std::deque<Frame> dropped;
        {
            std::lock_guard lock(core_->mutex);
            core_->receiver_open = false;
            core_->wake = nullptr;
            dropped.swap(core_->frames);
        }
        core_.reset();
    }

    explicit operator bool() const { return static_cast<bool>(core_); }

private:
    std::shared_ptr<detail::FrameQueueCore> core_;
};

inline std::pair<FrameSender, FrameReceiver> make_frame_queue(std::size_t capacity) {
    auto core = std::make_shared<detail::FrameQueueCore>(capacity);
    return {FrameSender(core), FrameReceiver(core)};
}

}  // namespace caisse::lan_display
