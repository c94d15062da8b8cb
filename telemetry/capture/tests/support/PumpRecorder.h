// Installs recording handlers on the process's event pump and drains it on the test's thread until
// the expected calls have arrived.
#pragma once

#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace telemetry::testing {

class PumpRecorder {
public:
    PumpRecorder()
    {
        installMainThreadPumpHandlers(std::make_shared<RecordingPumpHandlers>());
        drainMainThreadPump();  // leftovers of earlier tests are dropped
        installMainThreadPumpHandlers(handlers);
    }
    ~PumpRecorder()
    {
        drainMainThreadPump();
        installMainThreadPumpHandlers(nullptr);
    }
    PumpRecorder(const PumpRecorder&) = delete;
    PumpRecorder& operator=(const PumpRecorder&) = delete;

    // Drains until a recorded call equals `call`; false after `timeout`.
    bool waitFor(const std::string& call, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return waitUntil([&] { return count(call) > 0; }, timeout);
    }

    template <typename Condition>
    bool waitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            drainMainThreadPump();
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::size_t count(const std::string& call) const
    {
        return static_cast<std::size_t>(std::count(calls().begin(), calls().end(), call));
    }

    const std::vector<std::string>& calls() const { return handlers->calls; }

    std::shared_ptr<RecordingPumpHandlers> handlers = std::make_shared<RecordingPumpHandlers>();
};

}
