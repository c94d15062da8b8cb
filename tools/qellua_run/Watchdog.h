// Ends the process with status 5 when the run has not ended within its time.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qellua_run {

class Watchdog {
public:
    explicit Watchdog(double seconds);
    // Stops watching.
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

}
