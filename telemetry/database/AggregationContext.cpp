// The working state of one aggregation, taking the process-wide sample switch at its start.
#include "telemetry/database/AggregationContext.h"

#include "telemetry/database/SampleAggregation.h"

namespace telemetry {

AggregationContext::AggregationContext(TelemetryDataBase& owner)
    : database(&owner), flagSamplesNotInsideMetric(samplesNotInsideAnZqMetricFlagged())
{
}

}
