// TelemetryParserTargets.h: registration of the metric, rectangle, memory and sampler parser targets.
#pragma once

#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

namespace telemetry {

// Each registers its group's targets and first interns the names the group compares with.
void registerMetricTargets(TelemetryNOLTParserTarget::ParserTargetMap& map);
void registerRectangleTargets(TelemetryNOLTParserTarget::ParserTargetMap& map);
void registerMemoryTargets(TelemetryNOLTParserTarget::ParserTargetMap& map);
void registerSamplerTarget(TelemetryNOLTParserTarget::ParserTargetMap& map);

// The targets of recorded 3D calls, then the four groups in the order above, which fixes the ids of
// their names in the run's pool.
void registerTelemetryParserTargets(TelemetryNOLTParserTarget& dispatcher);

}
