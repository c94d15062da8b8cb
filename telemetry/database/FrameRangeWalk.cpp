// Finding the top-level nodes and the time range of a range of frames.
#include "telemetry/database/FrameRangeWalk.h"

#include "telemetry/database/TelemetryDataBase.h"

#include <algorithm>
#include <limits>

namespace telemetry {

namespace {

// The frame after last; none after the last possible frame.
int32_t frameAfter(int32_t last)
{
    // The guard keeps last + 1 from overflowing, which is undefined for a signed int; -1 then
    // stands for no following frame.
    return last < std::numeric_limits<int32_t>::max() ? last + 1 : -1;
}

// The first position of the frame after last, else the forest's last.
uint32_t lastPositionOfRange(MetricForest& forest, int32_t last)
{
    const uint32_t position = forest.findTopLevelIndexForFrame(frameAfter(last));
    // On an empty forest the subtraction would wrap to 0xFFFFFFFF; findFrameRange avoids that by
    // returning first when the first frame has no node.
    return position != MetricForest::none ? position : forest.getTopLevelCount() - 1;
}

}

std::optional<FrameRangeWalk> findFrameRange(TelemetryDataBase& database, int32_t first, int32_t last)
{
    MetricForest& forest = database.forest;
    const uint32_t firstPosition = forest.findTopLevelIndexForFrame(first);
    if (firstPosition == MetricForest::none)
        return std::nullopt;
    return FrameRangeWalk{firstPosition, lastPositionOfRange(forest, last),
                          {database.getFrameStartTime(first), database.getFrameStartTime(frameAfter(last))}};
}

uint64_t rangeEndTime(TelemetryDataBase& database, int32_t last)
{
    const uint64_t next = database.getFrameStartTime(frameAfter(last));
    // The largest uint64_t is the answer for a frame without a start, so the end must come from
    // the nodes instead.
    if (next != std::numeric_limits<uint64_t>::max())
        return next;
    MetricForest& forest = database.forest;
    return nodeEndTime(forest, forest.getTopLevelNode(lastPositionOfRange(forest, last)));
}

int32_t lastCompleteFrame(const TelemetryDataBase& database)
{
    const MetricForest& forest = database.forest;
    uint64_t settled = forest.lastTime;
    if (!forest.openSpans.empty()) {
        // Spans open inside one another, so the front one began earliest and alone bounds what can
        // still change.
        const uint32_t outermost = forest.openSpans.front();
        settled = std::min(settled, forest.getNodeStartTime(outermost, forest.node(outermost)));
    }
    const int32_t reached = database.getFrameStartingAtOrBefore(settled);
    // The frame holding the settled time may still grow, hence reached - 1, and the newest frame
    // has no successor, hence count - 2. With 10 frames and reached 7 the result is min(8, 6) = 6;
    // with no frames, -2 is raised to -1.
    return std::max(-1, std::min(database.getFrameCount() - 2, reached - 1));
}

}
