// The time limit of a test run, watched on a thread of its own: a case busy on the main thread never lets a timer
// of that thread fire. The limit is a span without progress: a run whose cases go on is not cut by a loaded machine.
#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pelisca::testing {

// The limit of a test run, in seconds without progress: PELISCA_TEST_TIMEOUT, 600 when unset or unreadable.
double RunLimitFromEnvironment();

class RunWatchdog {
public:
    // Made on the main thread; watches once started. When the limit passes, onLimit runs there as soon as that
    // thread is free (it names the running case and ends the run); when the thread stays busy for the grace period,
    // the watchdog writes "timed out: CASE" to standard error itself and ends the process with status 5.
    explicit RunWatchdog(std::function<void()> onLimit, double graceSeconds = 2);
    // Stops watching (as Stop does).
    ~RunWatchdog();
    RunWatchdog(const RunWatchdog&) = delete;
    RunWatchdog& operator=(const RunWatchdog&) = delete;

    // Starts watching: the limit is the given seconds from now, or sooner when Shorten asked for it.
    void Start(double seconds);
    // Stops watching: onLimit does not run after this, nor does the process end from the watchdog.
    void Stop();
    // The limit becomes the given seconds from now when that is sooner, and so does the span Progressed gives.
    void Shorten(double seconds);
    // The run goes on: the limit is the span (the shortest of those given to Start and Shorten) from now.
    void Progressed();
    // The case running now, named when the limit passes on a busy main thread; empty between cases. A case that
    // begins or ends is progress.
    void SetRunningCase(std::string where);

private:
    using Clock = std::chrono::steady_clock;

    void Watch();
    void EndBusyRun();

    std::function<void()> onLimit_;
    const Clock::duration grace_;
    // Receives the request to end on the main thread; requests still queued go with it.
    QObject mainThread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point deadline_ = Clock::time_point::max();
    Clock::duration span_ = Clock::duration::max();
    std::string runningCase_;
    bool answered_ = false;
    bool stopped_ = false;
    std::thread thread_;
};

}
