// What the main thread does with each message of the event pump: script callbacks and error reporting.
#pragma once

#include "telemetry/capture/TelemetryEventValue.h"

#include <cstdint>
#include <string>

namespace telemetry {

class MainThreadPumpHandlers {
public:
    virtual ~MainThreadPumpHandlers() = default;

    virtual void notifyScriptNewRun(std::int32_t run) = 0;
    virtual void notifyScriptTelemetryListeners(std::int32_t run, const char* name,
                                                const TelemetryEventValue& value) = 0;
    // The scripts' client configuration text; empty when there is none.
    virtual std::string requestClientConfigFromScript() = 0;
    virtual void showSeriousErrorDialog() = 0;
    virtual void reportLocalizedError(const std::string& text) = 0;
    virtual void notifyScriptUnitTestException(const std::string& text) = 0;
};

}
