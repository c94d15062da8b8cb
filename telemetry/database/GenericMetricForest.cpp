// The run forest's instantiation of the generic forest.
#include "telemetry/database/GenericMetricForestImpl.h"
#include "telemetry/database/MetricForestDump.h"
#include "telemetry/database/MetricNode.h"
#include "telemetry/database/SpanInsertion.h"

namespace telemetry {

template class GenericMetricForest<Metric, 16>;

}
