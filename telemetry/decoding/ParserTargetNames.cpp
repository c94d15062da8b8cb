// ParserTargetNames.cpp: interning of the parser targets' names, group by group, in a fixed order.
#include "telemetry/decoding/ParserTargetNames.h"

namespace telemetry {

// Turns the fixed class and member names of four groups of telemetry objects into integer ids, so
// that a parser target compares numbers instead of text. Each intern() asks the map for its names
// in turn and returns the ids by value; none of them keeps the map. The struct fields have no
// initial value, so a field added to a struct stays indeterminate until its intern() assigns it
// too.
MetricNames MetricNames::intern(TelemetryNOLTParserTarget::ParserTargetMap& map)
{
    MetricNames n;
    n.delta = map.nameId("delta");
    n.errorClass = map.nameId(".error");
    n.responseClass = map.nameId(".response");
    n.spanClass = map.nameId(".span");
    n.spanValueClass = map.nameId(".spanValue");
    n.timeClass = map.nameId(".time");
    n.valueClass = map.nameId(".value");
    n.name = map.nameId("name");
    n.span = map.nameId("span");
    n.value = map.nameId("value");
    return n;
}

// One result serves all three rectangle targets: each takes its own class id from it and leaves
// the member ids it has no use for.
RectangleNames RectangleNames::intern(TelemetryNOLTParserTarget::ParserTargetMap& map)
{
    RectangleNames n;
    n.rectClass = map.nameId(".rect");
    n.regionClass = map.nameId(".region");
    n.bitmapDataRegionClass = map.nameId(".bitmapDataRegion");
    n.xmin = map.nameId("xmin");
    n.xmax = map.nameId("xmax");
    n.ymin = map.nameId("ymin");
    n.ymax = map.nameId("ymax");
    n.name = map.nameId("name");
    n.symbolName = map.nameId("symbolname");
    n.modified = map.nameId("modified");
    n.id = map.nameId("id");
    return n;
}

MemoryNames MemoryNames::intern(TelemetryNOLTParserTarget::ParserTargetMap& map)
{
    MemoryNames n;
    n.allocationClass = map.nameId(".memory.allocation");
    n.objectAllocationClass = map.nameId(".memory.objectAllocation");
    n.deallocationClass = map.nameId(".memory.deallocation");
    n.reallocationClass = map.nameId(".memory.reallocation");
    n.time = map.nameId("time");
    n.id = map.nameId("id");
    n.allocStack = map.nameId("allocstack");
    n.size = map.nameId("size");
    n.stackId = map.nameId("stackid");
    n.type = map.nameId("type");
    return n;
}

SamplerNames SamplerNames::intern(TelemetryNOLTParserTarget::ParserTargetMap& map)
{
    SamplerNames n;
    // Unlike the class names of the other groups, this one has no leading dot.
    n.sampleClass = map.nameId("Sampler_sample");
    n.time = map.nameId("time");
    n.numTicks = map.nameId("numticks");
    n.tickTimes = map.nameId("ticktimes");
    n.callStack = map.nameId("callstack");
    return n;
}

}
