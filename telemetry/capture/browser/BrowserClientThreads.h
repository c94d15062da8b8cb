// The browser clients' threads, each running one connection's loop: waited for, or stopped and joined at shutdown.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace telemetry {

class BrowserClientThreads {
public:
    BrowserClientThreads() = default;
    BrowserClientThreads(const BrowserClientThreads&) = delete;
    BrowserClientThreads& operator=(const BrowserClientThreads&) = delete;

    // Runs `loop` on a thread of its own; `stop`, called from another thread, makes the loop return soon. Throws
    // std::system_error when no thread can be started.
    void start(std::function<void()> loop, std::function<void()> stop);
    // Blocks until every loop has returned, and joins the threads.
    void waitUntilNone();
    // Gives the loops up to `grace` to return on their own, stops those still running and waits up to `bound` more,
    // then joins every thread whose loop returned. False when a loop outlived the bound: its thread is left running.
    bool stopAll(std::chrono::milliseconds grace, std::chrono::milliseconds bound);

private:
    struct Entry {
        std::thread thread;
        std::function<void()> stop;
        bool ended = false;
    };

    void ended(std::list<Entry>::iterator entry);
    bool noneRunning() const;
    // Joins and forgets the threads whose loops have returned; the caller holds the lock.
    void joinEnded();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<Entry> entries_;
};

}
