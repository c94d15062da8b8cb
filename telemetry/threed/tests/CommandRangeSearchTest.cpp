// The command range of a run of frames: frame bounds, stopping at a present, and the ranges that hold nothing; the
// nearest draw or present of a command.
#include "telemetry/threed/CommandRangeSearch.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/threed/tests/support/FakeCommand3D.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using quelt3d::commands::CommandType;
using telemetry::CommandRange;
using telemetry::TelemetryDataBase;
using telemetry::commandRangeForSegments;
using telemetry::testing::FakeCommand3D;

constexpr CommandType clear = CommandType::Cmd_Context3D_clear;
constexpr CommandType draw = CommandType::Cmd_Context3D_drawTriangles;
constexpr CommandType present = CommandType::Cmd_Context3D_present;

// Frames start at 0, 100, 200, 300, 400 and 500; frame 5 records nothing and frame 6 is still running.
class CommandRangeSearch : public testing::Test {
protected:
    CommandRangeSearch()
    {
        for (const uint64_t start : {100, 200, 300, 400, 500})
            database.addSegmentStartTime(database.frameMarkerId, start);
        const std::vector<std::pair<int64_t, CommandType>> commands = {
            {10, clear}, {50, draw},  {90, present}, {120, clear}, {150, draw},
            {160, present}, {180, draw}, {250, draw}, {350, draw}, {550, draw},
        };
        for (const auto& [time, type] : commands)
            append(time, type);
    }

    void append(int64_t time, CommandType type)
    {
        auto* command = new FakeCommand3D(type);
        command->commandId = database.threeDCommands.size();
        command->time = time;
        database.threeDCommands.append() = command;
    }

    TelemetryDataBase database{0};
};

std::optional<std::pair<uint32_t, uint32_t>> pair(std::optional<CommandRange> range)
{
    if (!range)
        return std::nullopt;
    return std::make_pair(range->first, range->last);
}

TEST_F(CommandRangeSearch, RangesRunFromAfterThePreviousFrameToTheNextFramesStart)
{
    struct Case {
        uint64_t first, last;
        bool stopAtPresent;
        std::optional<std::pair<uint32_t, uint32_t>> range;
    };
    const Case cases[] = {
        {1, 1, false, std::make_pair(1u, 3u)},
        {2, 2, false, std::make_pair(4u, 7u)},
        {2, 2, true, std::make_pair(4u, 6u)},   // the last present inside frame 2
        {3, 3, true, std::make_pair(8u, 8u)},   // the present of frame 2 lies before the range
        {1, 3, true, std::make_pair(1u, 6u)},
        {2, 4, false, std::make_pair(4u, 9u)},
        {6, 6, false, std::make_pair(10u, 10u)},  // frame 7 has not started: to the last command
        {4, 4000000000, false, std::make_pair(9u, 10u)},
        {5, 5, false, std::nullopt},  // a frame without commands
        {7, 7, false, std::nullopt},  // past the recorded frames
        {0, 2, false, std::nullopt},
        {3, 2, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pair(commandRangeForSegments(database, c.first, c.last, c.stopAtPresent)), c.range)
            << c.first << ".." << c.last << (c.stopAtPresent ? " stopping at a present" : "");
}

// Commands 1 to 10: clear draw present clear draw present draw draw draw draw.
TEST_F(CommandRangeSearch, NearestDrawOrPresentLiesBeyondTheStartInTheWalksDirection)
{
    constexpr uint32_t pastTheEnd = 4000000000u;
    struct Case {
        CommandType type;
        uint32_t index;
        bool forward;
        bool includeStart;
        std::optional<uint32_t> found;
    };
    const Case cases[] = {
        {present, 1, true, false, 3u},
        {present, 3, true, false, 6u},
        {present, 3, true, true, 3u},
        {present, 3, false, true, 3u},
        {present, 4, true, true, 6u},   // a start that is no present is passed over
        {present, 6, true, false, std::nullopt},
        {present, 10, false, false, 6u},
        {present, 6, false, false, 3u},
        {present, 3, false, false, std::nullopt},
        {present, 0, true, false, 3u},
        {present, 0, true, true, 3u},    // index 0 is no command
        {present, 11, false, true, 6u},  // nor is the index after the last
        {present, 0, false, true, std::nullopt},
        {present, pastTheEnd, false, false, std::nullopt},
        {present, 4294967295u, true, true, std::nullopt},
        {draw, 3, false, false, 2u},
        {draw, 2, false, false, std::nullopt},
        {draw, 8, true, false, 9u},
        {draw, 10, true, false, std::nullopt},
        {draw, 11, false, false, 10u},
    };
    for (const Case& c : cases) {
        const std::optional<uint32_t> found =
            c.type == present ? telemetry::findClosestPresent(database, c.index, c.forward, c.includeStart)
                              : telemetry::findClosestDrawTriangles(database, c.index, c.forward);
        EXPECT_EQ(found, c.found) << (c.type == present ? "present" : "draw") << " from " << c.index
                                  << (c.forward ? " forward" : " backward") << (c.includeStart ? " including it" : "");
    }
}

TEST(CommandRangeSearchWithoutCommands, GivesNone)
{
    TelemetryDataBase database(0);
    database.addSegmentStartTime(database.frameMarkerId, 100);
    EXPECT_FALSE(commandRangeForSegments(database, 1, 2, false));
}

}
