// A count of the running threads of one kind, and a wait for the last of them to end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace telemetry {

class ThreadCount {
public:
    void started()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
    }

    void ended()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--count_ == 0)
            none_.notify_all();
    }

    // False when `timeout` passed before the last thread ended.
    bool waitUntilNone(std::chrono::milliseconds timeout = std::chrono::milliseconds::max())
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto none = [this] { return count_ == 0; };
        if (timeout == std::chrono::milliseconds::max()) {
            none_.wait(lock, none);
            return true;
        }
        return none_.wait_for(lock, timeout, none);
    }

private:
    std::mutex mutex_;
    std::condition_variable none_;
    std::size_t count_ = 0;
};

}
