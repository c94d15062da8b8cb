// The run's time limit, watched on a thread of its own.
#include "tools/qellua_run/Watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qellua_run {

// Waits on a second thread until the destructor sets done_ and wakes it, or else ends the process
// when the time runs out.
Watchdog::Watchdog(double seconds)
{
    thread_ = std::thread([this, seconds] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (ended_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done_; }))
            return;
        std::fprintf(stderr, "qellua-run: not ended within %g seconds\n", seconds);
        std::fflush(stderr);
        // Leaves without running destructors or exit handlers, which could hang on the stuck main
        // thread.
        std::_Exit(5);
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    ended_.notify_all();
    thread_.join();
}

}
