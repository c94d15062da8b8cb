// Tests of the database's construction, frame list and player-version comparison.
#include "telemetry/database/TelemetryDataBase.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace telemetry;

TEST(TelemetryDataBase, NewDatabaseHasOneFrameStartAndWellKnownNames)
{
    TelemetryDataBase db(3);
    EXPECT_EQ(db.runIndex, 3);
    ASSERT_NE(db.getFrameStartTimes(), nullptr);
    EXPECT_EQ(*db.getFrameStartTimes(), std::vector<uint64_t>{0});
    EXPECT_STREQ(db.strings.getString(1), ".enter");
    EXPECT_EQ(db.frameMarkerId, internString(db.strings, ".qvx.frame"));
    ASSERT_EQ(db.segmentLists.size(), 2u);
    EXPECT_EQ(db.segmentLists[1].markerNameId, internString(db.strings, ".rend.screen"));
    EXPECT_EQ(db.rectangles.size(), 1u);
}

TEST(TelemetryDataBase, PlayerVersionComparesMostSignificantPartFirst)
{
    struct Case {
        std::array<uint32_t, 4> stored;
        bool atLeast11_6;
    };
    const Case cases[] = {{{0, 0, 0, 0}, false}, {{11, 6, 0, 0}, true},  {{12, 0, 0, 0}, true},
                          {{11, 5, 9, 9}, false}, {{11, 6, 0, 1}, true}, {{10, 99, 99, 99}, false}};
    TelemetryDataBase db(0);
    for (const Case& c : cases) {
        db.playerVersion = c.stored;
        EXPECT_EQ(db.isPlayerVersionAtLeast(11, 6, 0, 0), c.atLeast11_6)
            << c.stored[0] << '.' << c.stored[1] << '.' << c.stored[2] << '.' << c.stored[3];
    }
}
