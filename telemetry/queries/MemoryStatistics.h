// The value metrics of a frame range on a clock: time-weighted sums, current and peak values, memory categories.
#pragma once

#include "telemetry/database/GrowableArray.h"
#include "telemetry/decoding/MetricRuleTable.h"

#include <cstdint>
#include <ostream>

namespace telemetry {

class NameRules;
class TelemetryDataBase;

struct MemoryValueSlot {
    uint32_t nameId;
    // Value x microseconds; for the draw-call metric the sum of its values at present marks.
    uint64_t weightedSum;
    uint64_t current;
    uint64_t peak;
};
static_assert(sizeof(MemoryValueSlot) == 32, "value slots are 32 bytes");

class MemoryStatistics {
public:
    // Slot numbers are 16-bit; this one means none.
    static constexpr uint16_t noSlot = 0xFFFF;

    MemoryStatistics(TelemetryDataBase& database, uint64_t startTime);
    MemoryStatistics(const MemoryStatistics&) = default;
    MemoryStatistics& operator=(const MemoryStatistics&) = delete;

    void reset(uint64_t startTime, TelemetryDataBase& database);
    void setNoPeakTracking(bool on) { noPeakTracking = on; }

    // The metric's slot, made when new; noSlot once every slot number is taken.
    uint16_t slotFor(uint32_t nameId);
    void setValue(uint32_t nameId, uint64_t value);
    // Weighs every value by the time since the last tick; present marks count draw calls.
    void tick(uint64_t time, bool present, NameRules& rules);
    // Folds the current values into the memory categories and their maxima.
    void categorise(NameRules& rules);

    void writeText(std::ostream& out) const;

    TelemetryDataBase* database;
    GrowableArray<uint16_t> slotOfName{0xFF, 2000};
    GrowableArray<MemoryValueSlot> slots{0, 50};
    int32_t numMemoryCategories;
    uint32_t numGPUCategories;
    uint64_t startTime;
    uint64_t lastTickTime;
    GrowableArray<int32_t> categoryMaxima{0, 50};
    GrowableArray<int32_t> tempCategoryMaxima{0, 50};
    GrowableArray<int32_t> categorySumOther{0, 50};
    GrowableArray<int32_t> tempCategorySumOther{0, 50};
    uint32_t maxSum = 0;
    int32_t numGPUTicks = 0;
    bool noPeakTracking = false;

private:
    uint32_t categoryValue(uint32_t slot);
    void foldCategory(GrowableArray<int32_t>& kept, GrowableArray<int32_t>& temporary, uint32_t category);
};

}
