// MetricParserTargets.cpp: gathering of a metric's name and timing, and the time and span commits.
#include "telemetry/decoding/MetricParserTargets.h"

#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/MetricNumbers.h"

namespace telemetry {

void TimeMetricParserTarget::commit(TelemetryDataBaseBuilder* builder)
{
    builder->addTime(name_, delta_);
}

void SpanMetricParserTarget::commit(TelemetryDataBaseBuilder* builder)
{
    builder->addSpan(name_, span_, delta_);
}

}
