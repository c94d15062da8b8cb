// The statistics record of a frame range: time, memory and GPU categories, totals, events and packages.
#pragma once

#include "telemetry/database/GrowableArray.h"
#include "telemetry/queries/MemoryStatistics.h"
#include "telemetry/queries/PackageStatistics.h"

#include <cstdint>
#include <memory>
#include <ostream>

namespace telemetry {

class TelemetryDataBase;

// How a value metric is summed up over a range.
enum class ValueSummary : uint8_t { average = 0, peak = 1, current = 2 };

struct FrameEvent {
    int32_t category;  // the event store's value
    uint32_t nameId;
    int32_t count;
    uint32_t stringValueId;  // of a string-valued node; 0 otherwise
};
static_assert(sizeof(FrameEvent) == 16, "frame events are 16 bytes");

class FrameStatistics {
public:
    FrameStatistics(TelemetryDataBase& database, uint64_t startTime);
    // A deep copy.
    FrameStatistics(const FrameStatistics& other);
    FrameStatistics& operator=(const FrameStatistics&) = delete;

    void reset(TelemetryDataBase& database, uint64_t startTime);

    // Turns the value slots into averages, peaks or current values per memory and GPU category,
    // then checks the memory categories.
    void finaliseValues(ValueSummary memory, ValueSummary gpu, NameRules& rules);
    // finaliseValues, then category times become inclusive of their sub-categories.
    void finalise(ValueSummary memory, ValueSummary gpu, NameRules& rules);
    // The second half of finalise: each category's time becomes inclusive of its sub-categories'.
    void makeTimesInclusive();

    void writeText(std::ostream& out, bool withMemoryStatistics) const;

    // Per category of the category, memory and GPU rule stores; category v at index v - 1.
    GrowableArray<uint64_t> time{0, 50};
    GrowableArray<int32_t> memory{0, 50};
    GrowableArray<uint64_t> gpuMemory{0, 50};
    GrowableArray<FrameEvent> events{0, 50};
    PackageStatistics packages;
    uint64_t startTime;
    uint64_t totalTime = 0;
    uint64_t sumTime = 0;
    uint32_t totalMemory = 0;
    uint32_t sumMemory = 0;
    uint64_t totalGPUMemory = 0;
    uint32_t averageNum3DDrawCalls = 0;
    uint32_t peakNum3DDrawCalls = 0;
    uint32_t averageCPUUsage = 0;  // in 1/10000
    uint32_t peakCPUUsage = 0;
    std::unique_ptr<MemoryStatistics> memoryStatistics;
    TelemetryDataBase* database;
    GrowableArray<int32_t> otherSumMemory{0, 50};
    GrowableArray<uint64_t> inclusiveTime{0, 50};
    bool invalidData = false;

private:
    enum class MemoryProblem { negativeMetric, negativeCategory, categoryAboveParent };

    void applyValueSlot(uint32_t slot, int64_t average, uint64_t current, ValueSummary memorySummary,
                        ValueSummary gpuSummary, NameRules& rules);
    void applyMemoryValue(uint32_t slot, uint32_t value, NameRules& rules);
    void applyGPUValue(uint32_t nameId, uint64_t value, NameRules& rules);
    void takePeakMemory();
    void checkMemoryCategories();
    void reportProblem(MemoryProblem problem, int32_t category);
};

}
