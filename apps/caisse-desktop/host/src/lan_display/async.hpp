#pragma once

// Small coroutine synchronisation pieces the LAN server needs and Boost 1.74
// does not ship (no channels, no async mutex).

#include <utility>

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace caisse::lan_display {

namespace detail {
// Type-erases a move-only completion handler; the handler is resumed through
// a post to its own executor, never inline in the caller of resume().
template <class Handler>
std::function<void()> resumer(Handler&& handler) {
    auto h = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
    return [h] { boost::asio::post(std::move(*h)); };
}
}  // namespace detail

// A one-shot event: wait() completes once set() has been called.
class AsyncEvent {
public:
    void set() {
        std::vector<std::function<void()>> waiters;
        {
            std::lock_guard lock(mutex_);
            if (set_) return;
            set_ = true;
            waiters.swap(waiters_);
        }
        for (auto& w : waiters) w();
    }

    bool is_set() const {
        std::lock_guard lock(mutex_);
        return set_;
    }

    boost::asio::awaitable<void> wait() {
        return boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
            [this](auto handler) {
                auto resume = detail::resumer(std::move(handler));
                {
                    std::lock_guard lock(mutex_);
                    if (!set_) {
                        waiters_.push_back(std::move(resume));
                        return;
                    }
                }
                resume();
            },
            boost::asio::use_awaitable);
    }

private:
    mutable std::mutex mutex_;
    bool set_ = false;
    std::vector<std::function<void()>> waiters_;
};

// A lock with one holder whose waiters yield their task instead of blocking
// a thread. Waiters are served in arrival order.
class AsyncMutex {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex* m) : m_(m) {}
        Guard(Guard&& o) noexcept : m_(std::exchange(o.m_, nullptr)) {}
        Guard& operator=(Guard&& o) noexcept {
            if (this != &o) {
                release();
                m_ = std::exchange(o.m_, nullptr);
            }
            return *this;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { release(); }
        void release() {
            if (m_) std::exchange(m_, nullptr)->unlock();
        }

    private:
        AsyncMutex* m_ = nullptr;
    };

    boost::asio::awaitable<Guard> lock() {
        co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
            [this](auto handler) {
                auto resume = detail::resumer(std::move(handler));
                {
                    std::lock_guard lock(mutex_);
                    if (locked_) {
                        waiters_.push_back(std::move(resume));
                        return;
                    }
                    locked_ = true;
                }
                resume();
            },
            boost::asio::use_awaitable);
        co_return Guard(this);
    }

private:
    void unlock() {
        std::function<void()> next;
        {
            std::lock_guard lock(mutex_);
            if (waiters_.empty()) {
                locked_ = false;
                return;
            }
            // Ownership passes straight to the next waiter.
            next = std::move(waiters_.front());
            waiters_.pop_front();
        }
        next();
    }

    std::mutex mutex_;
    bool locked_ = false;
    std::deque<std::function<void()>> waiters_;
};

}  // namespace caisse::lan_display
