// Executor whose queued work runs only when its owner asks for it, on the asking thread.
#pragma once

#include "platform/executor/Executor.h"

#include <cstddef>
#include <deque>
#include <mutex>

namespace platform {

class ManualExecutor final : public Executor {
public:
    void post(std::function<void()> work) override;

    // Runs the work queued before this call, in order; work it posts waits for the next call.
    // Returns how many were run.
    std::size_t runPending();
    std::size_t pendingCount() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}
