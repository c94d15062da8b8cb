// Finding the top-level nodes and the time range of a range of frames.
#include "telemetry/database/FrameRangeWalk.h"

#include "telemetry/database/TelemetryDataBase.h"

#include <limits>

namespace telemetry {

std::optional<FrameRangeWalk> findFrameRange(TelemetryDataBase& database, int32_t first, int32_t last)
{
    MetricForest& forest = database.forest;
    const uint32_t firstPosition = forest.findTopLevelIndexForFrame(first);
    if (firstPosition == MetricForest::none)
        return std::nullopt;
    const int32_t after = last < std::numeric_limits<int32_t>::max() ? last + 1 : -1;
    uint32_t lastPosition = forest.findTopLevelIndexForFrame(after);
    if (lastPosition == MetricForest::none)
        lastPosition = forest.getTopLevelCount() - 1;
    return FrameRangeWalk{firstPosition, lastPosition,
                          {database.getFrameStartTime(first), database.getFrameStartTime(after)}};
}

}
