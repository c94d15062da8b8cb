// The driver's main-thread queue.
#include "tools/script/MainThreadQueue.h"

#include <utility>

namespace tools {

void MainThreadQueue::post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
    }
    posted_.notify_one();
}

std::size_t MainThreadQueue::runPending()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(queue_);
    }
    for (auto& work : batch)
        work();
    return batch.size();
}

bool MainThreadQueue::runUntil(const Clock::time_point* deadline)
{
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (quitRequested_) {
            quitRequested_ = false;
            return true;
        }
        if (deadline && Clock::now() >= *deadline)
            return false;
        if (queue_.empty()) {
            const auto ready = [this] { return quitRequested_ || !queue_.empty(); };
            if (deadline)
                posted_.wait_until(lock, *deadline, ready);
            else
                posted_.wait(lock, ready);
        }
        lock.unlock();
        runPending();
    }
}

void MainThreadQueue::quit()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quitRequested_ = true;
    }
    posted_.notify_one();
}

}
