// The driver's main-thread queue: a manual executor that the script's thread can wait on.
#include "tools/script/MainThreadQueue.h"

#include <utility>

namespace tools {

// Hands work from posting threads to the thread waiting in runUntil. Work and the quit flag change
// under the mutex before the waiter is notified, so a change cannot slip between its check and its
// sleep.
void MainThreadQueue::post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.post(std::move(work));
    }
    posted_.notify_one();
}

bool MainThreadQueue::runUntil(const Clock::time_point* deadline)
{
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (quitRequested_) {
            // Clears the request so that it ends one wait only.
            quitRequested_ = false;
            return true;
        }
        if (deadline && Clock::now() >= *deadline)
            return false;
        const auto ready = [this] { return quitRequested_ || pending_.pendingCount() != 0; };
        if (deadline)
            posted_.wait_until(lock, *deadline, ready);
        else
            posted_.wait(lock, ready);
        // Unlocked because the work may itself call post or quit, which lock this mutex.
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
