// MetricParserTargets.cpp: gathering of a metric's name and timing, and the time and span commits.
#include "telemetry/decoding/MetricParserTargets.h"

#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/MetricNumbers.h"

namespace telemetry {

// Hands finished time and span metrics to the database builder. A metric arrives either member by
// member, ending in commit(), or whole through takeScalarObject(), which goes straight to the
// builder if the members have the expected layout and otherwise falls back on the memberwise path.
void TimeMetricParserTarget::commit(TelemetryDataBaseBuilder* builder)
{
    builder->addTime(name_, delta_);
}

void SpanMetricParserTarget::commit(TelemetryDataBaseBuilder* builder)
{
    builder->addSpan(name_, span_, delta_);
}

void TimeMetricParserTarget::takeScalarObject(const uint32_t* memberIds, const NoltScalar* values, uint32_t count,
    TelemetryDataBaseBuilder* builder)
{
    const uint32_t timing[] = {names_.delta};
    if (!isNameThenIntegers(memberIds, values, count, timing))
        return takeScalarObjectMemberwise(*this, memberIds, values, count, builder);
    name_ = values[0].stringId;
    // Sign extension makes a delta of -1 the unsigned value 2^64 - 1.
    delta_ = signExtended(values[1].integer);
    builder->addTime(name_, delta_);
}

void SpanMetricParserTarget::takeScalarObject(const uint32_t* memberIds, const NoltScalar* values, uint32_t count,
    TelemetryDataBaseBuilder* builder)
{
    // This order has to match the positions read below: delta in values[1], span in values[2].
    // addSpan() takes them the other way round.
    const uint32_t timing[] = {names_.delta, names_.span};
    if (!isNameThenIntegers(memberIds, values, count, timing))
        return takeScalarObjectMemberwise(*this, memberIds, values, count, builder);
    name_ = values[0].stringId;
    delta_ = signExtended(values[1].integer);
    span_ = signExtended(values[2].integer);
    builder->addSpan(name_, span_, delta_);
}

}
