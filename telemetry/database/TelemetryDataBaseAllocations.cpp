// The database's allocation records: allocations, deallocations (also before their allocation) and updates.
#include "telemetry/database/NumberConversions.h"
#include "telemetry/database/TelemetryDataBase.h"

namespace telemetry {

// Pairs object allocations with their deallocations, whichever of the two arrives first. An open
// record is found through liveObjects by object id; a deallocation that finds none waits in a
// queue for that id, and a later allocation takes the oldest one waiting. The deallocation's entry
// in allocationEvents stays null until then. An update closes the open record and allocates again
// with the same type.
void TelemetryDataBase::addDeallocation(uint64_t time, uint64_t objectId)
{
    const auto live = liveObjects.find(objectId);
    AllocationRecord* record = live == liveObjects.end() ? nullptr : live->second;
    const uint32_t eventIndex = allocationEvents.size();
    allocationEvents.append() = record;
    if (record) {
        record->deallocationTime = time;
        deallocations.add(*record);
        liveObjects.erase(live);
    } else {
        earlyDeallocations[objectId].push_back({time, eventIndex});
    }
}

// A deallocation that arrived before its allocation ends the allocation that follows it.
AllocationRecord* TelemetryDataBase::addObjectAllocation(uint64_t time, uint64_t objectId, uint32_t typeId,
                                                         int32_t size, uint32_t stackId)
{
    // Keeps allocation times from running backwards: after 500, a time of 480 becomes 501, while
    // an equal time stays as it is.
    if (time < lastAllocationTime)
        time = saturatingAdd(lastAllocationTime, 1);
    lastAllocationTime = time;

    EarlyDeallocation early{0, 0};
    const auto takeEarly = [&] {
        early = {0, 0};
        const auto queued = earlyDeallocations.find(objectId);
        if (queued == earlyDeallocations.end())
            return;
        early = queued->second.front();
        queued->second.pop_front();
        if (queued->second.empty())
            earlyDeallocations.erase(queued);
    };
    takeEarly();

    const auto live = liveObjects.find(objectId);
    if (live != liveObjects.end()) {
        if (early.time != 0) {
            AllocationRecord& previous = *live->second;
            previous.deallocationTime = early.time < previous.time ? saturatingAdd(time, 1) : early.time;
            deallocations.add(previous);
            liveObjects.erase(live);
            takeEarly();
        } else {
            // The id is allocated again while still live, so the old record ends just before the
            // new one: at 899 for a new time of 900.
            addDeallocation(saturatingSubtract(time, 1), objectId);
        }
    }
    if (early.time != 0 && early.time < time)
        early.time = saturatingAdd(time, 1);

    // liveObjects and allocationEvents keep this record's address, so it must stay where it is.
    AllocationRecord& record = objectAllocationTraces.append();
    record = {time, stackId, 0, 0, size, typeId, early.time};
    if (early.time == 0)
        liveObjects[objectId] = &record;
    else
        deallocations.add(record);
    if (early.eventIndex != 0)
        allocationEvents.at(early.eventIndex) = &record;
    return &record;
}

void TelemetryDataBase::updateObjectAllocation(uint64_t time, uint64_t objectId, int32_t size, uint32_t stackId)
{
    const auto live = liveObjects.find(objectId);
    if (live == liveObjects.end())
        return;
    // Read first, because addDeallocation erases the entry that live points to.
    const uint32_t typeId = live->second->typeNameId;
    addDeallocation(time, objectId);
    addObjectAllocation(time, objectId, typeId, size, stackId);
}

}
