// Executor drained on demand.
#include "platform/executor/ManualExecutor.h"

#include <utility>

namespace platform {

// Posting appends to a queue under the mutex; draining takes the queue as one batch and runs it on
// the calling thread.
void ManualExecutor::post(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
}

std::size_t ManualExecutor::runPending()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Work runs after the lock is released, so it may post again without deadlocking on the
        // mutex.
        batch.swap(queue_);
    }
    for (auto& work : batch)
        work();
    return batch.size();
}

std::size_t ManualExecutor::pendingCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

}
