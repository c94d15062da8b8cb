// The debug metric log's switch.
#include "telemetry/capture/TelemetryLogging.h"

#include "telemetry/capture/MetricsLogger.h"

#include <atomic>

namespace telemetry {

namespace {

// One atomic flag, off at start, decides whether createTelemetryMetricsLogger() makes a logger or
// returns null. Relaxed order suffices because the flag guards no other data; switching it off
// leaves loggers already made untouched.
std::atomic<bool> telemetryLogging{false};

}

void enableTelemetryLogging() { telemetryLogging.store(true, std::memory_order_relaxed); }

void disableTelemetryLogging() { telemetryLogging.store(false, std::memory_order_relaxed); }

bool isTelemetryLoggingEnabled() { return telemetryLogging.load(std::memory_order_relaxed); }

std::unique_ptr<MetricsLoggerBase> createTelemetryMetricsLogger()
{
    if (!isTelemetryLoggingEnabled())
        return nullptr;
    return std::make_unique<MetricsLogger>("Telemetry", ".txt");
}

}
