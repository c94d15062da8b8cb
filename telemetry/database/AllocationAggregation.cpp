// Summing the allocation or deallocation records of a stretch of time into a statistics table.
#include "telemetry/database/AllocationAggregation.h"

#include "telemetry/database/RunNames.h"
#include "telemetry/database/TelemetryDataBase.h"

namespace telemetry {

namespace {

// A record goes by its allocation stack, or without one by the metric it was allocated in.
void accountRecord(AggregationContext& context, const AllocationRecord& record, bool isDeallocation)
{
    TelemetryDataBase& database = *context.database;
    // Records of this type are left out altogether, adding neither bytes nor a count.
    if (record.typeNameId == database.memBitmapDataNameId)
        return;
    // A negative size would turn into a huge unsigned number, so it counts as 0 bytes; the record
    // still adds one to the count.
    const uint64_t bytes = record.size > 0 ? uint64_t(record.size) : 0;
    FunctionStatisticsTable& table = *context.statistics;
    // Stack id 0 means no stack, and an id past the index has no entry there; both fall through to
    // the key by name.
    if (record.stackId != 0 && record.stackId < database.allocationStackIndex.size()) {
        table.accumulate(FunctionStatisticsTable::byStack, record.stackId, record.typeNameId, bytes, 1,
                         isDeallocation);
        return;
    }
    // Used when the record has no usable context node, so that its bytes still land in the table.
    uint32_t key = context.exitNameId;
    const MetricForest& forest = database.forest;
    if (record.contextNode != 0 && record.contextNode < forest.nodes.size())
        key = summaryNameOf(database, nameIdOf(forest.node(record.contextNode)));
    table.accumulate(FunctionStatisticsTable::byName, key, record.typeNameId, bytes, 1, isDeallocation);
}

}

void aggregateAllocations(AggregationContext& context, uint64_t start, uint64_t end, bool liveOnly,
                          bool deallocations)
{
    if (end < start)
        return;
    const TelemetryDataBase& database = *context.database;
    if (deallocations) {
        database.deallocations.forEachIn(
            start, end, [&](const AllocationRecord& record) { accountRecord(context, record, true); });
        return;
    }
    const uint32_t count = database.objectAllocationTraces.size();
    // Index 0 means nothing was found and ends the loop at once.
    for (uint32_t i = database.findAllocationTraceAtTime(start); i != 0 && i < count; ++i) {
        const AllocationRecord& record = database.objectAllocationTraces.at(i);
        // Stopping here relies on the traces being stored in order of allocation time.
        if (record.time >= end)
            break;
        if (record.time < start)
            continue;
        // The limit is the end of the whole query, not of this stretch: with rangeEnd 500, an
        // object freed at 500 is skipped and one freed at 501 is counted.
        if (liveOnly && record.deallocationTime != 0 && record.deallocationTime <= context.rangeEnd)
            continue;
        accountRecord(context, record, false);
    }
}

}
