// Program edits in the database: the edited upload stands where the recorded one stood, and the edits' flag follows
// the map.
#include "telemetry/threed/ProgramEdits.h"
#include "telemetry/threed/tests/support/EngineRuns.h"

#include <gtest/gtest.h>

#include <shared_mutex>

namespace telemetry::testing {
namespace {

const char* const vertexText = "mov op, va0\nmov v0, va1\n";

TEST(ProgramEdits, TheEditedUploadTakesTheRecordedOnesPlaceAndTime)
{
    RunList runs;
    const uint32_t run = runOf(runs, quadScene(1));
    RunGuard guard(run, false, runs);
    TelemetryDataBase& database = *guard.run()->database;
    const Command3D& recorded = *database.threeDCommands.at(3);
    ASSERT_EQ(uploadShaderForCommand(database, 12, vertexText, "mov oc, v0.zyxw\n").code, 0);
    std::shared_lock lock(database.modifiedShaderLock);
    const Command3D* edited = findEditedUpload(database, 1);
    ASSERT_TRUE(edited);
    EXPECT_NE(edited, &recorded);
    EXPECT_EQ(edited->commandId, recorded.commandId);
    EXPECT_EQ(edited->time, recorded.time);
}

TEST(ProgramEdits, TheFlagIsClearedByTheRevertThatEmptiesTheEdits)
{
    RunList runs;
    CaptureWriter capture = quadScene(1);
    capture.call<Cmd_Context3D_createProgram>([](Cmd_Context3D_createProgram& c) { c.resultId = 2; });
    const std::vector<uint8_t> vertex = quelt3d::testing::vuldProgram(quelt3d::shaders::vertexProgram, vertexText);
    const std::vector<uint8_t> fragment =
        quelt3d::testing::vuldProgram(quelt3d::shaders::fragmentProgram, "mov oc, v0\n");
    capture.call<Cmd_Program3D_upload>([&](Cmd_Program3D_upload& c) {
        c.programId = 2;
        c.vertexProgramAssign(quelt3d::testing::payloadCopy(vertex), quelt3d::testing::payloadSize(vertex));
        c.fragmentProgramAssign(quelt3d::testing::payloadCopy(fragment), quelt3d::testing::payloadSize(fragment));
    });
    const uint32_t run = runOf(runs, capture);
    RunGuard guard(run, false, runs);
    TelemetryDataBase& database = *guard.run()->database;
    const uint32_t firstProgram = 3, secondProgram = 15;
    for (const uint32_t command : {firstProgram, secondProgram, firstProgram})
        ASSERT_EQ(uploadShaderForCommand(database, command, vertexText, "mov oc, v0.zyxw\n").code, 0);
    EXPECT_EQ(database.modifiedShaders.size(), 2u);
    revertShaderForCommand(database, firstProgram);
    EXPECT_TRUE(hasEditedPrograms(database));
    revertShaderForCommand(database, secondProgram);
    EXPECT_FALSE(hasEditedPrograms(database));
    EXPECT_TRUE(database.modifiedShaders.empty());
}

}
}
