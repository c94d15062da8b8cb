// The queues between the main thread and a replay thread: in order, unbounded, taken with or without waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace telemetry {

template <typename T>
class ReplayQueue {
public:
    void post(T item)
    {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
        }
        ready_.notify_one();
    }

    std::optional<T> tryTake()
    {
        std::lock_guard lock(mutex_);
        return takeLocked();
    }

    // Waits up to `timeout` for an item; `wake` ends the wait early, with none.
    std::optional<T> waitTake(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, timeout, [this] { return !items_.empty() || woken_; });
        woken_ = false;
        return takeLocked();
    }

    void wake()
    {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        ready_.notify_all();
    }

    void clear()
    {
        std::deque<T> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(items_);
    }

private:
    std::optional<T> takeLocked()
    {
        if (items_.empty())
            return std::nullopt;
        std::optional<T> item(std::move(items_.front()));
        items_.pop_front();
        return item;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> items_;
    bool woken_ = false;
};

}
