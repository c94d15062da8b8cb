// The driver's main thread: work posted from any thread, run when the script asks for it.
#pragma once

#include "platform/executor/ManualExecutor.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tools {

class MainThreadQueue final : public platform::Executor {
public:
    using Clock = std::chrono::steady_clock;

    void post(std::function<void()> work) override;

    // Runs the work queued before this call, in order; work it posts waits for the next call.
    // Returns how many were run.
    std::size_t runPending() { return pending_.runPending(); }

    // Serves posted work until quit() is called (true) or the deadline passes (false); without a
    // deadline only quit() ends it. A quit() before the call ends it at once.
    bool runUntil(const Clock::time_point* deadline);
    void quit();

private:
    platform::ManualExecutor pending_;
    // Guards the quit flag, and the moments work arrives, for the waiter.
    std::mutex mutex_;
    std::condition_variable posted_;
    bool quitRequested_ = false;
};

}
