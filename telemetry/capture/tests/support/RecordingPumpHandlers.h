// Stand-in for the script side and the application's error reporting: records every call the
// pump's drain makes, in order, as one line each.
#pragma once

#include "telemetry/capture/MainThreadPumpHandlers.h"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace telemetry::testing {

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

}
