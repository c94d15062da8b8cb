// The run forest's instantiation of the generic forest.
#include "telemetry/database/GenericMetricForestImpl.h"
#include "telemetry/database/MetricForestDump.h"
#include "telemetry/database/MetricNode.h"
#include "telemetry/database/SpanInsertion.h"

#include <stdexcept>
#include <string>

namespace telemetry {

// Emits the members that GenericMetricForestImpl.h defines, so that code including just
// GenericMetricForest.h can link against them.
template class GenericMetricForest<Metric, 16>;

void rejectNameId(uint32_t nameId)
{
    throw UnparsableTelemetryData("metric name id " + std::to_string(nameId) + " does not fit into 24 bits");
}

// openSpan calls this before it changes lastTime or adds a node, so the refused span leaves no
// trace.
void rejectSpanDepth(uint32_t maxDepth)
{
    throw UnparsableTelemetryData("spans nested deeper than " + std::to_string(maxDepth) + " levels");
}

// Reached when outOfOrderTimesOK is off; otherwise closeSpan moves the end up to the latest time
// and goes on.
void rejectEarlierSpanEnd(uint64_t time, uint64_t latest)
{
    throw UnparsableTelemetryData("a span ends at " + std::to_string(time) + " before the latest time "
                                  + std::to_string(latest));
}

void rejectSpanEndWithoutSpan(uint64_t time)
{
    throw UnparsableTelemetryData("a span ends at " + std::to_string(time) + " while no span is open");
}

void rejectChildOutOfOrder(uint32_t parentIndex)
{
    // A logic_error, unlike the others here, because the calling code broke the append order, not
    // the telemetry data.
    throw std::logic_error("the run forest takes a child only as its newest node under its innermost open span, not "
                           "under node " + std::to_string(parentIndex));
}

// The name may be empty, as nameText returns for an id the pool lacks, but must not be null, since
// a std::string is built from it.
void rejectEarlierMetric(const char* name, uint64_t time, uint64_t latest)
{
    throw UnparsableTelemetryData("metric '" + std::string(name) + "' at " + std::to_string(time)
                                  + " comes before the latest time " + std::to_string(latest));
}

}
