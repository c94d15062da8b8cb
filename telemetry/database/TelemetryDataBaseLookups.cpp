// The database's read side: frames, time searches over the stores and the bitmap map.
#include "telemetry/database/TelemetryDataBase.h"

#include "quelt3d/commands/Command3D.h"
#include "telemetry/database/StoreBisection.h"

#include <algorithm>

namespace telemetry {

namespace {

// The first element at or after t of a store whose element 0 is its sentinel; 0 when none.
template <typename Store, typename TimeOf>
uint32_t findAtOrAfter(const Store& store, uint64_t t, TimeOf timeOf)
{
    const uint32_t end = store.size();
    // Searches from 1 to skip the sentinel. With times 10, 20, 30 at indices 1 to 3, t = 15 gives
    // 2, while t = 31 gives end (4) and so 0.
    const uint32_t found = firstNotBelow(1, end, t, [&](uint32_t i) { return timeOf(store.at(i)); });
    return found < end ? found : 0;
}

}

// The pointer leads into segmentLists, so it holds only as long as that vector's elements stay in
// place. Null means no list carries the frame marker.
const std::vector<uint64_t>* TelemetryDataBase::getFrameStartTimes() const
{
    for (const SegmentList& list : segmentLists)
        if (list.markerNameId == frameMarkerId)
            return &list.startTimes;
    return nullptr;
}

int32_t TelemetryDataBase::getFrameCount() const
{
    const std::vector<uint64_t>* frames = getFrameStartTimes();
    return frames ? int32_t(frames->size()) : 0;
}

int32_t TelemetryDataBase::getShownFrameCount() const
{
    const int32_t starts = getFrameCount();
    // Two starts are not counted as shown frames: 5 starts give 3, and fewer than 3 give 0.
    return starts >= 3 && forest.getTopLevelCount() > 0 ? starts - 2 : 0;
}

uint64_t TelemetryDataBase::getFrameStartTime(int32_t i) const
{
    const std::vector<uint64_t>* frames = getFrameStartTimes();
    if (!frames || i < 0 || size_t(i) >= frames->size())
        return UINT64_MAX;
    return (*frames)[size_t(i)];
}

int32_t TelemetryDataBase::getFrameAtTime(uint64_t t) const
{
    const std::vector<uint64_t>* frames = getFrameStartTimes();
    if (!frames || frames->empty())
        return -1;
    // The last start is left out of the search range, so lo can be dereferenced even when t lies
    // beyond it. With starts 0, 100, 200, t = 150 gives 1 and t = 200 gives 2, but t = 250 also
    // gives 1. A time before the first start gives 0.
    const auto last = frames->end() - 1;
    const auto lo = std::lower_bound(frames->begin(), last, t);
    const int32_t index = int32_t(lo - frames->begin());
    if (*lo == t)
        return index;
    return index == 0 ? 0 : index - 1;
}

int32_t TelemetryDataBase::getFrameStartingAtOrBefore(uint64_t t) const
{
    const std::vector<uint64_t>* frames = getFrameStartTimes();
    if (!frames)
        return -1;
    // Unlike getFrameAtTime, a time past the last start gives the last index, and one before the
    // first start gives -1, as does an empty list.
    return int32_t(std::upper_bound(frames->begin(), frames->end(), t) - frames->begin()) - 1;
}

uint32_t TelemetryDataBase::findSampleAtTime(uint64_t t) const
{
    // The bisection needs ascending times, which guardSampleTime ensures when samples are added.
    return findAtOrAfter(samples, t, [](const Sample& sample) { return sample.time; });
}

uint32_t TelemetryDataBase::findAllocationTraceAtTime(uint64_t t) const
{
    return findAtOrAfter(objectAllocationTraces, t, [](const AllocationRecord& record) { return record.time; });
}

uint32_t TelemetryDataBase::findMedianIntervalAtTime(uint64_t t) const
{
    const uint32_t end = medianIntervals.size();
    if (end <= 1)
        return 0;
    // Finds the first record later than t; the one before it was in force at t. A time before
    // record 1 still gets record 1.
    const uint32_t above = partitionPoint(1, end, [&](uint32_t i) { return medianIntervals.at(i).time <= t; });
    return std::max(above - 1, 1u);
}

uint32_t TelemetryDataBase::findIntervalStatAtTime(uint64_t t) const
{
    const uint32_t end = intervalStats.size();
    if (end <= 1)
        return 0;
    if (end == 2)
        return 1;
    const uint32_t found = firstNotBelow(1, end, t, [this](uint32_t i) { return intervalStats.at(i).time; });
    // A time past the last record gets the last record, where the sample search would give 0.
    return std::min(found, end - 1);
}

TelemetryDataBase::Command3D* TelemetryDataBase::findThreeDCommandBefore(uint64_t t, const Command3D* after) const
{
    const uint32_t end = threeDCommands.size();
    // The search starts just behind the given command, or at 1 to skip the sentinel. A sum that
    // wraps to 0 is turned away below.
    const uint32_t first = after ? after->commandId + 1 : 1;
    if (first == 0 || first >= end)
        return nullptr;
    const auto timeOf = [this](uint32_t i) { return uint64_t(threeDCommands.at(i)->time); };
    const uint32_t found = firstNotBelow(first, end, t, timeOf);
    // If found is first, no command in the range lies before t. With first = 5 and command 7 the
    // first at or after t, the result is command 6.
    return found == first ? nullptr : threeDCommands.at(found - 1);
}

void TelemetryDataBase::setBitmapDataEntry(uint32_t bitmapId, uint32_t rectangleIndex)
{
    bitmapDataMap[bitmapId] = rectangleIndex;
}

}
