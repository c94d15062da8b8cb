// The event pump recorded in tests: handlers noting every call, and their installation on the process's pump.
#pragma once

#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/MainThreadPumpHandlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace telemetry::testing {

// Stand-in for the script side and the application's error reporting: every call, in order, as one line.
class RecordingPumpHandlers final : public MainThreadPumpHandlers {
public:
    void notifyScriptNewRun(std::int32_t run) override { record("newRun " + std::to_string(run)); }

    void notifyScriptTelemetryListeners(std::int32_t run, const char* name,
                                        const TelemetryEventValue& value) override
    {
        record("event " + std::to_string(run) + " " + name + " " + describe(value));
    }

    std::string requestClientConfigFromScript() override
    {
        record("clientConfig");
        return clientConfiguration;
    }

    void showSeriousErrorDialog() override { record("seriousError"); }
    void reportLocalizedError(const std::string& text) override { record("error " + text); }
    void notifyScriptUnitTestException(const std::string& text) override { record("testException " + text); }

    static std::string describe(const TelemetryEventValue& value)
    {
        return std::visit(
            [](const auto& v) -> std::string {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    return "none";
                else if constexpr (std::is_same_v<T, bool>)
                    return v ? "true" : "false";
                else if constexpr (std::is_same_v<T, const char*>)
                    return std::string("'") + v + "'";
                else
                    return std::to_string(v);
            },
            value);
    }

    std::vector<std::string> calls;
    std::string clientConfiguration;
    // Called before each call is recorded; a test may make it throw.
    std::function<void(const std::string&)> onCall;

private:
    void record(std::string call)
    {
        if (onCall)
            onCall(call);
        calls.push_back(std::move(call));
    }
};

// Installs recording handlers on the process's pump for its lifetime and drains the pump on the
// test's thread until the expected calls have arrived.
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

    // The run of the next "newRun" call after the one this returned last; -1, and a failed
    // expectation, when none arrives.
    std::int32_t waitForNewRun()
    {
        std::int32_t run = -1;
        EXPECT_TRUE(waitUntil([&] {
            for (std::size_t i = nextAnnouncement_; i < calls().size(); ++i)
                if (calls()[i].rfind("newRun ", 0) == 0) {
                    run = std::stoi(calls()[i].substr(7));
                    nextAnnouncement_ = i + 1;
                    return true;
                }
            return false;
        })) << "no new run was announced";
        return run;
    }

    std::size_t count(const std::string& call) const
    {
        return static_cast<std::size_t>(std::count(calls().begin(), calls().end(), call));
    }

    const std::vector<std::string>& calls() const { return handlers->calls; }

    std::shared_ptr<RecordingPumpHandlers> handlers = std::make_shared<RecordingPumpHandlers>();

private:
    std::size_t nextAnnouncement_ = 0;
};

}
