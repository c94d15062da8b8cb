// TelemetryParserTargets.cpp: the groups of telemetry parser targets filed in the dispatcher's map.
#include "telemetry/decoding/TelemetryParserTargets.h"

#include "telemetry/decoding/MemoryMetricParserTargets.h"
#include "telemetry/decoding/MetricParserTargets.h"
#include "telemetry/decoding/RectangleParserTargets.h"
#include "telemetry/decoding/SampleParserTarget.h"
#include "telemetry/decoding/ValueMetricParserTargets.h"
#include "telemetry/threed/ThreeDCommandTargets.h"

#include <memory>

namespace telemetry {

namespace {

// Files the telemetry parser targets in the dispatcher's map, group by group. Each group function
// interns its names and passes them to registerAll, which builds one target per listed type from
// that one name set and hands it to the map by unique_ptr. registerTelemetryParserTargets is the
// entry point: it takes the map from the dispatcher, files the 3D command targets, then runs the
// group functions.
template <typename... Targets, typename Names>
void registerAll(TelemetryNOLTParserTarget::ParserTargetMap& map, const Names& names)
{
    (map.registerTarget(std::make_unique<Targets>(names)), ...);
}

}

void registerMetricTargets(TelemetryNOLTParserTarget::ParserTargetMap& map)
{
    // The intern call is an argument, so it has finished before the first target is built. The
    // comma fold runs left to right, which makes the order of the listed types the order of
    // registration.
    registerAll<TimeMetricParserTarget, SpanMetricParserTarget, SpanValueMetricParserTarget, ValueMetricParserTarget,
        ResponseParserTarget, ErrorParserTarget>(map, MetricNames::intern(map));
}

void registerRectangleTargets(TelemetryNOLTParserTarget::ParserTargetMap& map)
{
    registerAll<RectangleParserTarget, RegionParserTarget, BitmapDataRegionParserTarget>(
        map, RectangleNames::intern(map));
}

void registerMemoryTargets(TelemetryNOLTParserTarget::ParserTargetMap& map)
{
    registerAll<AllocationParserTarget, DeallocationParserTarget, ObjectAllocationParserTarget,
        UpdateObjectAllocationParserTarget>(map, MemoryNames::intern(map));
}

void registerSamplerTarget(TelemetryNOLTParserTarget::ParserTargetMap& map)
{
    registerAll<SampleParserTarget>(map, SamplerNames::intern(map));
}

void registerTelemetryParserTargets(TelemetryNOLTParserTarget& dispatcher)
{
    TelemetryNOLTParserTarget::ParserTargetMap& map = dispatcher.targetMap();
    registerThreeDCommandTargets(map, dispatcher.builder(), dispatcher);
    registerMetricTargets(map);
    registerRectangleTargets(map);
    registerMemoryTargets(map);
    registerSamplerTarget(map);
}

}
