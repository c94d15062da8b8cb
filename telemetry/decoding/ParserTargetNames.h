// ParserTargetNames.h: the class and member name ids each group of telemetry parser targets compares with.
#pragma once

#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

#include <cstdint>

namespace telemetry {

// Each intern() interns its group's names in the order shown, so the pool's ids do not depend on
// the stream.

struct MetricNames {
    uint32_t delta, errorClass, responseClass, spanClass, spanValueClass, timeClass, valueClass, name, span,
        value;
    static MetricNames intern(TelemetryNOLTParserTarget::ParserTargetMap& map);
};

struct RectangleNames {
    uint32_t rectClass, regionClass, bitmapDataRegionClass, xmin, xmax, ymin, ymax, name, symbolName,
        modified, id;
    static RectangleNames intern(TelemetryNOLTParserTarget::ParserTargetMap& map);
};

struct MemoryNames {
    uint32_t allocationClass, objectAllocationClass, deallocationClass, reallocationClass, time, id, allocStack,
        size, stackId, type;
    static MemoryNames intern(TelemetryNOLTParserTarget::ParserTargetMap& map);
};

struct SamplerNames {
    uint32_t sampleClass, time, numTicks, tickTimes, callStack;
    static SamplerNames intern(TelemetryNOLTParserTarget::ParserTargetMap& map);
};

}
