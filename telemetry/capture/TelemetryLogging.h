// The process-wide switch of the debug metric log; a builder made while it is on logs its metrics.
#pragma once

#include <memory>

namespace telemetry {

class MetricsLoggerBase;

void enableTelemetryLogging();
void disableTelemetryLogging();
bool isTelemetryLoggingEnabled();

// A new logger "Telemetry <time stamp>.txt" while the switch is on, else null.
std::unique_ptr<MetricsLoggerBase> createTelemetryMetricsLogger();

}
