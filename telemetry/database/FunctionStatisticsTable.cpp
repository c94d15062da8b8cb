// Summing allocation records per stack or metric and object type, and the memory tree built from the sums.
#include "telemetry/database/FunctionStatisticsTable.h"

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/RunNames.h"
#include "telemetry/database/StoredStack.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <algorithm>

namespace telemetry {

namespace {

// Entries of the mode as a count and bytes; a count that is not positive leaves the entry out.
struct ModeTotals {
    // Both are signed because live objects are a difference that can fall below zero.
    int64_t count;
    int64_t bytes;
};

ModeTotals totalsFor(const AllocationTotals& totals, AllocationMode mode)
{
    switch (mode) {
    case AllocationMode::liveObjects:
        // The operands are widened before subtracting, since unsigned totals would wrap. A range
        // that sees 3 allocations and 5 deallocations gives -2, which collectHalf leaves out.
        return {int64_t(totals.allocationCount) - int64_t(totals.deallocationCount),
                int64_t(totals.allocatedBytes) - int64_t(totals.deallocatedBytes)};
    case AllocationMode::deallocations:
        return {totals.deallocationCount, int64_t(totals.deallocatedBytes)};
    case AllocationMode::allocations:
        break;
    }
    return {totals.allocationCount, int64_t(totals.allocatedBytes)};
}

// Calls visit(frame) for each frame of an allocation stack, outermost first.
template <typename Visit>
void forEachAllocationFrame(const TelemetryDataBase& database, uint32_t stackId, Visit visit)
{
    // Such an id yields no frames rather than an error, so the object type node then lands
    // directly under the node that was open before.
    if (stackId == 0 || stackId >= database.allocationStackIndex.size())
        return;
    for (const uint32_t frame : storedStackAt(database.objectAllocationStacks, database.allocationStackIndex.at(stackId)))
        visit(frame);
}

// Room below the frames for the object type node.
constexpr uint32_t maxFrameDepth = AggregateMetricForest::maxSpanDepth - 2;

void enterNode(AggregateMetricForest& forest, uint32_t name, uint64_t bytes, uint32_t count, bool isFunction,
               bool isObject)
{
    // The entered span stays open, so the next call nests beneath it; collectHalf closes the whole
    // path once the object type is in.
    AggregateMetric& entered = forest.node(forest.enterNode(0, name, bytes, count));
    entered.isZQFunction = isFunction;
    entered.isZQObject = isObject;
}

// The nodes above the object type: the frames of the key's stack, or the allocating metric.
void enterKeyPath(AggregateMetricForest& forest, FunctionStatisticsTable::Half half, uint32_t key, uint64_t bytes,
                  uint32_t count)
{
    TelemetryDataBase& database = *forest.database;
    // In this half the key is itself a name id, giving at most one node; in the other it is a
    // stack id that expands to many.
    if (half == FunctionStatisticsTable::byName) {
        if (isKnownName(database, key))
            enterNode(forest, key, bytes, count, false, false);
        return;
    }
    forEachAllocationFrame(database, key, [&](uint32_t frame) {
        // A frame failing a test is skipped, not the rest of the path: later frames attach to the
        // last one entered. Past the depth limit the remaining frames drop out, yet the object
        // type still gets its node with the full weight.
        if (forest.openSpans.size() < maxFrameDepth && isKnownName(database, frame)
            && database.isOrdinaryName(frame, true))
            enterNode(forest, frame, bytes, count, true, false);
    });
}

}

constexpr uint32_t FunctionStatisticsTable::growthSteps[2];

// The key indexes a vector directly, so memory follows the largest key seen; slots stay null until
// their key first receives a record, and readers must test for that.
void FunctionStatisticsTable::accumulate(Half half, uint32_t key, uint32_t type, uint64_t bytes, uint32_t count,
                                         bool isDeallocation)
{
    std::vector<std::unique_ptr<TypeTotals>>& byKey = halves_[half];
    if (key >= byKey.size()) {
        const uint64_t step = growthSteps[half];
        // Rounds the size up to the next multiple of the step above key, so that rising keys don't
        // resize each time. Key 12000 by stack gives 5000 * (12000 / 5000 + 1) = 15000. The 64-bit
        // step keeps the product from wrapping for keys near the 32-bit limit.
        byKey.resize(size_t(step * (key / step + 1)));
    }
    std::unique_ptr<TypeTotals>& types = byKey[key];
    if (!types)
        types = std::make_unique<TypeTotals>();
    // A type seen for the first time is inserted with all four totals zero, so the additions below
    // need no special case.
    AllocationTotals& totals = (*types)[type];
    if (isDeallocation) {
        totals.deallocationCount += count;
        totals.deallocatedBytes += bytes;
    } else {
        totals.allocationCount += count;
        totals.allocatedBytes += bytes;
    }
}

// Replays each total through accumulate, which grows this table as needed. lastFrame is not
// touched; whoever extends a cached table must advance it.
void FunctionStatisticsTable::add(const FunctionStatisticsTable& other)
{
    for (const Half half : {byStack, byName}) {
        const std::vector<std::unique_ptr<TypeTotals>>& byKey = other.halves_[half];
        for (uint32_t key = 0; key < byKey.size(); ++key) {
            if (!byKey[key])
                continue;
            for (const auto& [type, totals] : *byKey[key]) {
                accumulate(half, key, type, totals.allocatedBytes, totals.allocationCount, false);
                accumulate(half, key, type, totals.deallocatedBytes, totals.deallocationCount, true);
            }
        }
    }
}

// The root must be the innermost open span on entry, and it is open again on return. Stacks come
// before metrics, each by ascending key.
void FunctionStatisticsTable::collect(AggregateMetricForest& forest, uint32_t root, AllocationMode mode) const
{
    collectHalf(forest, root, mode, byStack);
    collectHalf(forest, root, mode, byName);
}

void FunctionStatisticsTable::collectHalf(AggregateMetricForest& forest, uint32_t root, AllocationMode mode,
                                          Half half) const
{
    const TelemetryDataBase& database = *forest.database;
    const std::vector<std::unique_ptr<TypeTotals>>& byKey = halves_[half];
    for (uint32_t key = 0; key < byKey.size(); ++key) {
        if (!byKey[key])
            continue;
        for (const auto& [type, totals] : *byKey[key]) {
            const ModeTotals entry = totalsFor(totals, mode);
            if (entry.count <= 0 || !isKnownName(database, type))
                continue;
            // The cast loses nothing: the count is positive here and no larger than one of the
            // 32-bit totals.
            const uint32_t count = uint32_t(entry.count);
            // Live bytes can be negative while the count is positive: 3 allocations of 10 bytes
            // against one deallocation of 50 give count 2 and bytes -20, shown as 0.
            const uint64_t bytes = uint64_t(std::max<int64_t>(entry.bytes, 0));
            const size_t depth = forest.openSpans.size();
            // Deallocations are shown by object type alone, without the path of their key.
            if (mode != AllocationMode::deallocations)
                enterKeyPath(forest, half, key, bytes, count);
            enterNode(forest, type, bytes, count, true, true);
            // Closing down to the remembered depth removes just this entry's path, however many
            // frames were skipped, and leaves the root open.
            while (forest.openSpans.size() > depth)
                forest.closeSpan(0);
            // The path entered above starts below the root, so the root's totals are summed here,
            // once per entry whatever the depth of its path.
            AggregateMetric& top = forest.node(root);
            top.cumulativeAllocations += count;
            top.cumulativeBytes += bytes;
        }
    }
}

uint64_t FunctionStatisticsTable::memoryUse() const
{
    constexpr uint64_t entryBytes = 64;
    uint64_t total = 0;
    for (const auto& byKey : halves_) {
        // Capacity rather than size, because slots reserved by growth occupy memory too. The
        // result is an estimate, with a flat figure per map entry.
        total += byKey.capacity() * sizeof(byKey[0]);
        for (const auto& types : byKey)
            if (types)
                total += sizeof(TypeTotals) + types->size() * entryBytes;
    }
    return total;
}

}
