// The command range of a run of frames, found by binary searches over the commands' times, and the nearest command
// of a type, found by a walk.
#include "telemetry/threed/CommandRangeSearch.h"

#include "quelt3d/commands/Command3D.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <vector>

namespace telemetry {

namespace {

using quelt3d::commands::Command3D;
using quelt3d::commands::CommandType;

// The last present from `last` down to `first` (at least 1); `last` itself when there is none.
uint32_t lastPresentFrom(const TelemetryDataBase& database, uint32_t first, uint32_t last)
{
    // The index is unsigned, so `first` must be at least 1: with 0 the condition would hold for
    // every value and the loop could run past the start.
    for (uint32_t i = last; i >= first; --i)
        if (database.threeDCommands.at(i)->getType() == CommandType::Cmd_Context3D_present)
            return i;
    return last;
}

}

std::optional<CommandRange> commandRangeForSegments(const TelemetryDataBase& database, uint64_t first, uint64_t last,
                                                    bool stopAtPresent)
{
    const std::vector<uint64_t>* starts = database.getFrameStartTimes();
    if (!starts || first < 1 || last < first || first > starts->size())
        return std::nullopt;
    const uint64_t begin = (*starts)[first - 1];
    // Frame n starts at element n - 1, so (*starts)[last] is the start of the frame after the
    // range. For frames 2 to 3 of 5, begin is element 1 and end is element 3, the start of frame
    // 4; with only 3 frames recorded, end is UINT64_MAX.
    const uint64_t end = last < starts->size() ? (*starts)[last] : UINT64_MAX;
    const Command3D* before = database.findThreeDCommandBefore(begin, nullptr);
    const Command3D* lastCommand = database.findThreeDCommandBefore(end, before);
    if (!lastCommand)
        return std::nullopt;
    const uint32_t commands = database.threeDCommands.size();
    // With nothing recorded before the first frame the range begins at command 1, as index 0 is
    // not used for a command.
    const uint32_t firstIndex = before ? before->commandId + 1 : 1;
    // Catches a commandId + 1 that wrapped to 0, and a `before` that is already the last command,
    // which leaves nothing to return.
    if (firstIndex == 0 || firstIndex >= commands)
        return std::nullopt;
    const uint32_t lastIndex = stopAtPresent ? lastPresentFrom(database, firstIndex, lastCommand->commandId)
                                             : lastCommand->commandId;
    return CommandRange{firstIndex, lastIndex};
}

std::optional<uint32_t> findClosestCommand(const TelemetryDataBase& database, uint32_t index, bool forward,
                                           CommandType type, bool includeStart)
{
    const uint32_t last = database.threeDCommands.size() - 1;
    // Adding uint32_t(-1) steps back by one through modular arithmetic: 5 + 4294967295 gives 4.
    const uint32_t step = forward ? 1u : uint32_t(-1);
    const auto found = [&](uint32_t i) { return database.threeDCommands.at(i)->getType() == type; };
    if (includeStart && index != 0 && index <= last && found(index))
        return database.threeDCommands.at(index)->commandId;
    // One condition ends both directions: backward at 0, forward past `last`. Going backward from
    // index 0 wraps to the largest value, which is past `last`, so nothing is visited.
    for (uint32_t i = index + step; i != 0 && i <= last; i += step)
        if (found(i))
            return database.threeDCommands.at(i)->commandId;
    return std::nullopt;
}

std::optional<uint32_t> findClosestDrawTriangles(const TelemetryDataBase& database, uint32_t index, bool forward)
{
    return findClosestCommand(database, index, forward, CommandType::Cmd_Context3D_drawTriangles, false);
}

std::optional<uint32_t> findClosestPresent(const TelemetryDataBase& database, uint32_t index, bool forward,
                                           bool includeStart)
{
    return findClosestCommand(database, index, forward, CommandType::Cmd_Context3D_present, includeStart);
}

}
