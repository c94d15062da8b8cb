// The database's frame and segment boundaries as the builder records them.
#include "telemetry/database/BuilderLimits.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryExceptions.h"

#include <algorithm>
#include <string>

namespace telemetry {

void TelemetryDataBase::addSegmentStartTime(uint32_t markerId, uint64_t time)
{
    for (auto list = segmentLists.rbegin(); list != segmentLists.rend(); ++list) {
        if (list->markerNameId != markerId)
            continue;
        const uint64_t last = list->startTimes.back();
        if (last > time) {
            if (markerId == screenNameId)
                return;
            throw UnparsableTelemetryData("segment marker '" + std::string(strings.getStringOrEmpty(markerId))
                                          + "' at " + std::to_string(time) + " comes before its previous start "
                                          + std::to_string(last));
        }
        list->startTimes.push_back(time);
        list->hasMarks = true;
        return;
    }
}

// A gap of more than maxFrames frames ends in one long frame, so that the last start stays on the
// frame grid and a long idle costs at most maxFrames starts.
bool TelemetryDataBase::addSyntheticFrameStarts(uint64_t upTo, uint32_t maxFrames)
{
    SegmentList* frames = nullptr;
    for (SegmentList& list : segmentLists)
        if (list.markerNameId == frameMarkerId)
            frames = &list;
    if (!frames || frames->hasMarks)
        return true;
    const uint64_t last = frames->startTimes.back();
    const uint64_t count = upTo > last ? (upTo - last) / syntheticFrameInterval : 0;
    const uint64_t regular = count <= maxFrames ? count : std::max<uint64_t>(maxFrames, 1) - 1;
    for (uint64_t i = 1; i <= regular; ++i)
        frames->startTimes.push_back(last + i * syntheticFrameInterval);
    if (regular < count)
        frames->startTimes.push_back(last + count * syntheticFrameInterval);
    return false;
}

}
