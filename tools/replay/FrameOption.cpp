// The command range of one frame, as the replay engine finds it.
#include "tools/replay/FrameOption.h"

#include "telemetry/threed/CommandRangeSearch.h"

namespace replay {

std::optional<std::uint64_t> lastCommandOfFrame(const telemetry::TelemetryDataBase& database, std::uint64_t frame)
{
    const std::optional<telemetry::CommandRange> range = telemetry::commandRangeForSegments(database, frame, frame, true);
    if (!range)
        return std::nullopt;
    return range->last;
}

}
