// A run database filled by hand for aggregation tests: frames, spans, samples, intervals, allocations.
#pragma once

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/NoltUintArray.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace telemetry::testing {

// A stack held in a vector, as the sample store reads it.
inline NoltUintArray stackOf(const std::vector<uint32_t>& entries)
{
    return NoltUintArray(entries.data(), uint32_t(entries.size()));
}

class AggregationRun {
public:
    uint32_t name(const char* text) { return internString(db.strings, text); }

    void frameStartsAt(uint64_t time) { db.addSegmentStartTime(db.frameMarkerId, time); }

    // Frames are given outermost first; the metric node is the sample's context node.
    Sample& sample(uint64_t time, std::initializer_list<const char*> frames, uint32_t metric = MetricForest::none)
    {
        std::vector<uint32_t> innermostFirst;
        for (const char* frame : frames)
            innermostFirst.insert(innermostFirst.begin(), name(frame));
        NoltUintArray stack = stackOf(innermostFirst);
        Sample* added = db.addSample(time, stack);
        added->contextNode = metric;
        return *added;
    }

    // Returns the stream's id of an allocation stack given outermost first.
    uint32_t allocationStack(std::initializer_list<const char*> frames)
    {
        const uint32_t index = db.objectAllocationStacks.reserve(uint32_t(frames.size()) + 1);
        db.objectAllocationStacks.at(index) = uint32_t(frames.size());
        uint32_t k = index;
        for (const char* frame : frames)
            db.objectAllocationStacks.at(++k) = name(frame);
        db.allocationStackIndex.append() = index;
        return db.allocationStackIndex.size() - 1;
    }

    AllocationRecord& allocate(uint64_t time, uint64_t object, const char* type, int32_t size, uint32_t stack,
                               uint32_t metric = MetricForest::none)
    {
        AllocationRecord* record = db.addObjectAllocation(time, object, name(type), size, stack);
        record->contextNode = stack == 0 ? metric : 0;
        return *record;
    }

    static std::string dump(AggregateMetricForest& forest, bool sorted = false)
    {
        std::ostringstream out;
        forest.dump(out, "\n", true, sorted);
        return out.str();
    }

    TelemetryDataBase db{0};
    MetricForest& forest = db.forest;
};

}
