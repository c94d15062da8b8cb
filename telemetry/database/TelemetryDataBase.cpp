// The in-memory database of one run: its string pool, metric forest and stores.
#include "telemetry/database/TelemetryDataBase.h"

#include <algorithm>

namespace telemetry {

TelemetryDataBase::TelemetryDataBase(int32_t run)
    : forest(*this), frameMarkerId(internString(strings, ".qvx.frame")), runIndex(run)
{
    segmentLists.push_back({frameMarkerId});
    segmentLists.push_back({internString(strings, ".rend.screen")});
    rectangles.reset();
}

bool TelemetryDataBase::isPlayerVersionAtLeast(uint32_t major, uint32_t minor, uint32_t build,
                                               uint32_t revision) const
{
    const std::array<uint32_t, 4> wanted{major, minor, build, revision};
    return !std::lexicographical_compare(playerVersion.begin(), playerVersion.end(), wanted.begin(), wanted.end());
}

const std::vector<uint64_t>* TelemetryDataBase::getFrameStartTimes() const
{
    for (const SegmentList& list : segmentLists)
        if (list.markerNameId == frameMarkerId)
            return &list.startTimes;
    return nullptr;
}

}
