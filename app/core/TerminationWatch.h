// The system's requests to end the program (SIGTERM at a logout or shutdown, SIGINT, SIGHUP), handed to the event
// loop: the signal only wakes it, the ending runs there.
#pragma once

#include "platform/signals/TerminationSignals.h"

#include <functional>
#include <memory>

class QSocketNotifier;

namespace pelisca {

class TerminationWatch {
public:
    // From now on each request calls `end` with the signal's number, on the thread of the running event loop.
    explicit TerminationWatch(std::function<void(int signal)> end);
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

private:
    platform::TerminationSignals signals_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}
