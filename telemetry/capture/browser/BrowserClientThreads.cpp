// The browser clients' threads, each running one connection's loop: waited for, or stopped and joined at shutdown.
#include "telemetry/capture/browser/BrowserClientThreads.h"

#include <algorithm>

namespace telemetry {

void BrowserClientThreads::start(std::function<void()> loop, std::function<void()> stop)
{
    std::lock_guard<std::mutex> guard(mutex_);
    joinEnded();
    const auto entry = entries_.emplace(entries_.end());
    entry->stop = std::move(stop);
    try {
        // The thread cannot mark its entry ended before the entry holds it: that takes the lock held here.
        entry->thread = std::thread([this, entry, loop = std::move(loop)] {
            loop();
            ended(entry);
        });
    } catch (...) {
        entries_.erase(entry);
        throw;
    }
}

void BrowserClientThreads::ended(std::list<Entry>::iterator entry)
{
    std::lock_guard<std::mutex> guard(mutex_);
    entry->ended = true;
    changed_.notify_all();
}

bool BrowserClientThreads::noneRunning() const
{
    return std::all_of(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.ended; });
}

void BrowserClientThreads::joinEnded()
{
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (!entry->ended) {
            ++entry;
            continue;
        }
        entry->thread.join();  // prompt: the thread has nothing left to do but return
        entry = entries_.erase(entry);
    }
}

void BrowserClientThreads::waitUntilNone()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return noneRunning(); });
    joinEnded();
}

bool BrowserClientThreads::stopAll(std::chrono::milliseconds grace, std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, grace, [this] { return noneRunning(); })) {
        for (Entry& entry : entries_)
            if (!entry.ended)
                entry.stop();
        changed_.wait_for(lock, bound, [this] { return noneRunning(); });
    }
    joinEnded();
    return entries_.empty();
}

}
