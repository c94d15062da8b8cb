// Allocation and deallocation totals per allocation stack and per allocating metric, by object type.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace telemetry {

class AggregateMetricForest;

// What a memory tree shows of the allocation records of a range.
enum class AllocationMode : int32_t { allocations = 0, liveObjects = 1, deallocations = 2 };

struct AllocationTotals {
    uint32_t allocationCount;
    uint64_t allocatedBytes;
    uint32_t deallocationCount;
    uint64_t deallocatedBytes;
};

class FunctionStatisticsTable {
public:
    enum Half { byStack = 0, byName = 1 };
    // Object type name id -> totals; ordered so that trees are built in the same order every time.
    using TypeTotals = std::map<uint32_t, AllocationTotals>;

    void accumulate(Half half, uint32_t key, uint32_t type, uint64_t bytes, uint32_t count, bool isDeallocation);
    // Adds every total of another table to this one.
    void add(const FunctionStatisticsTable& other);
    // Builds the memory tree under the forest's open root: stack frames (or the allocating metric),
    // then the object type, each path weighted by the mode's count and bytes.
    void collect(AggregateMetricForest& forest, uint32_t root, AllocationMode mode) const;
    uint64_t memoryUse() const;

    // The last frame a table cached by the database covers; -1 while it covers none.
    int32_t lastFrame = -1;

private:
    static constexpr uint32_t growthSteps[2] = {5000, 2000};

    void collectHalf(AggregateMetricForest& forest, uint32_t root, AllocationMode mode, Half half) const;

    std::vector<std::unique_ptr<TypeTotals>> halves_[2];
};

}
