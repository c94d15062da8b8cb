// MetricParserTargets.cpp: gathering of a metric's name and timing, and the time and span commits.
#include "telemetry/decoding/MetricParserTargets.h"

#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/MetricNumbers.h"

namespace telemetry {

inline void MetricParserTarget::takeTiming(uint32_t memberId, uint64_t value)
{
    if (timing_ == Timing::none)
        return;
    if (memberId == names_.delta)
        delta_ = value;
    else if (memberId == names_.span && timing_ == Timing::deltaAndSpan)
        span_ = value;
}

void MetricParserTarget::onInteger(uint32_t memberId, int32_t value)
{
    takeTiming(memberId, signExtended(value));
}

void MetricParserTarget::onDouble(uint32_t memberId, double value)
{
    takeTiming(memberId, unsignedFromDouble(value));
}

void MetricParserTarget::onString(uint32_t memberId, uint32_t stringId)
{
    if (memberId == names_.name)
        name_ = stringId;
}

void TimeMetricParserTarget::commit(TelemetryDataBaseBuilder* builder)
{
    builder->addTime(name_, delta_);
}

void SpanMetricParserTarget::commit(TelemetryDataBaseBuilder* builder)
{
    builder->addSpan(name_, span_, delta_);
}

}
