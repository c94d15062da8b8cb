// The builder's allocation tracker input: allocation stacks and allocation, deallocation and update records.
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include "telemetry/capture/MetricsLoggerBase.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryExceptions.h"

#include <string>

namespace telemetry {

// Groups [n, e1 ... en]; each stack is stored resolved, its last entry first, and numbered in
// arrival order from 1. Entries past the array's end count as 0.
void TelemetryDataBaseBuilder::addAllocationStacks(const uint32_t* elements, uint32_t length)
{
    StackStore& stacks = database.objectAllocationStacks;
    // The position is 64-bit because adding a group's count near the top of a 32-bit length could
    // wrap and restart the walk.
    for (uint64_t group = 0; group < length;) {
        const uint32_t entries = elements[group];
        // Checked before reserving, since the count and its entries take entries + 1 slots; groups
        // stored before a throw stay stored.
        if (entries >= StackStore::blockSize)
            throw UnparsableTelemetryData("an allocation stack of " + std::to_string(entries)
                                          + " entries exceeds a store block of "
                                          + std::to_string(StackStore::blockSize - 1));
        const uint32_t index = stacks.reserve(entries + 1);
        stacks.at(index) = entries;
        for (uint32_t k = 0; k < entries; ++k) {
            // For [3, a, b, c] at group 0, k = 0 reads c at 3 and k = 2 reads a at 1. Ids resolve
            // here, at once, so a name arriving later does not change a stored stack.
            const uint64_t source = group + entries - k;
            stacks.at(index + 1 + k) = resolveMethod(source < length ? elements[source] : 0);
        }
        // An empty stack is appended too, which keeps later stacks' numbers in step with arrival.
        database.allocationStackIndex.append() = index;
        group += uint64_t(entries) + 1;
    }
}

// Deallocations and updates reach the database at once. An allocation is also queued by pointer
// until the flush, which merges it by time and gives it the open span if its stack id is 0, so the
// record must stay at its address until then.
void TelemetryDataBaseBuilder::addMemoryMetricData(uint32_t name, const MemoryMetricData& record)
{
    if (metricsLogger)
        metricsLogger->logMemory(nameText(name), streamTime, record);
    if (name == names.newObject) {
        // The name does not prove the record's type; a mismatch is dropped after logging.
        if (const auto* allocation = dynamic_cast<const ObjectAllocationMetricData*>(&record))
            pendingAllocations.push_back(database.addObjectAllocation(
                allocation->time, allocation->id, allocation->type, allocation->size, uint32_t(allocation->stackId)));
    } else if (name == names.deleteObject) {
        if (dynamic_cast<const DeallocationMetricData*>(&record))
            database.addDeallocation(record.time, record.id);
    } else if (name == names.updateObject) {
        if (const auto* update = dynamic_cast<const UpdateObjectAllocationMetricData*>(&record))
            database.updateObjectAllocation(update->time, update->id, update->size, uint32_t(update->stackId));
    }
}

}
