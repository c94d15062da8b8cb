// Program edits in the database: the edited upload stands where the recorded one stood, and the edits' flag follows
// the map.
#include "telemetry/threed/ProgramEdits.h"
#include "telemetry/threed/tests/support/EngineRuns.h"

#include <gtest/gtest.h>

#include <optional>
#include <shared_mutex>
#include <thread>

namespace telemetry::testing {
namespace {

// Edits the programs of recorded runs by command number, reverts them, and checks what the lookups
// then return for an upload, its edit and the edited flag. Scenes are written with CaptureWriter
// and loaded into a RunList local to the test, and a RunGuard is held for as long as the run's
// database is used. Edits are kept apart from the recorded commands, in modifiedShaders under
// modifiedShaderLock, so the tests compare pointers and probe that lock as well as comparing
// values.
const char* const vertexText = "mov op, va0\nmov v0, va1\n";

// The quad scene (program 1 uploaded by command 3, set by 4, drawn by 12) with program 2 uploaded by command 15.
CaptureWriter twoProgramScene()
{
    CaptureWriter capture = quadScene(1);
    // The one-frame scene ends at command 13, so this is command 14 and the upload below is 15;
    // both must name program 2.
    capture.call<Cmd_Context3D_createProgram>([](Cmd_Context3D_createProgram& c) { c.resultId = 2; });
    const std::vector<uint8_t> vertex = quelt3d::testing::vuldProgram(quelt3d::shaders::vertexProgram, vertexText);
    const std::vector<uint8_t> fragment =
        quelt3d::testing::vuldProgram(quelt3d::shaders::fragmentProgram, "mov oc, v0\n");
    capture.call<Cmd_Program3D_upload>([&](Cmd_Program3D_upload& c) {
        c.programId = 2;
        c.vertexProgramAssign(quelt3d::testing::payloadCopy(vertex), quelt3d::testing::payloadSize(vertex));
        c.fragmentProgramAssign(quelt3d::testing::payloadCopy(fragment), quelt3d::testing::payloadSize(fragment));
    });
    return capture;
}

TEST(ProgramEdits, TheEditedUploadTakesTheRecordedOnesPlaceAndTime)
{
    RunList runs;
    const uint32_t run = runOf(runs, quadScene(1));
    RunGuard guard(run, false, runs);
    TelemetryDataBase& database = *guard.run()->database;
    const Command3D& recorded = *database.threeDCommands.at(3);
    // Command 12 is a draw, so the edit goes to the program set at that point: program 1, uploaded
    // by command 3.
    ASSERT_EQ(uploadShaderForCommand(database, 12, vertexText, "mov oc, v0.zyxw\n").code, 0);
    // Held while the edited upload is read, so that no other thread can change the edits under the
    // pointer.
    std::shared_lock lock(database.modifiedShaderLock);
    const Command3D* edited = findEditedUpload(database, 1);
    ASSERT_TRUE(edited);
    // A separate object with the same number and time: the recorded upload stays in the command
    // list as it was.
    EXPECT_NE(edited, &recorded);
    EXPECT_EQ(edited->commandId, recorded.commandId);
    EXPECT_EQ(edited->time, recorded.time);
}

TEST(ProgramEdits, TheFlagIsClearedByTheRevertThatEmptiesTheEdits)
{
    RunList runs;
    const uint32_t run = runOf(runs, twoProgramScene());
    RunGuard guard(run, false, runs);
    TelemetryDataBase& database = *guard.run()->database;
    const uint32_t firstProgram = 3, secondProgram = 15;
    // Editing command 3 a second time replaces its first edit, so three edits leave two entries.
    for (const uint32_t command : {firstProgram, secondProgram, firstProgram})
        ASSERT_EQ(uploadShaderForCommand(database, command, vertexText, "mov oc, v0.zyxw\n").code, 0);
    EXPECT_EQ(database.modifiedShaders.size(), 2u);
    revertShaderForCommand(database, firstProgram);
    // Program 2 is still edited here, so the first revert must not clear the flag.
    EXPECT_TRUE(hasEditedPrograms(database));
    revertShaderForCommand(database, secondProgram);
    EXPECT_FALSE(hasEditedPrograms(database));
    EXPECT_TRUE(database.modifiedShaders.empty());
}

// Whether another thread could take the edits' lock to change them.
bool editableElsewhere(const TelemetryDataBase& database)
{
    bool locked = false;
    // A second thread has to try, because try_lock on a shared_mutex that the calling thread
    // already holds is undefined behaviour. The join comes before `locked` is read, so a plain
    // bool is enough.
    std::thread([&] {
        locked = database.modifiedShaderLock.try_lock();
        if (locked)
            database.modifiedShaderLock.unlock();
    }).join();
    return locked;
}

TEST(ProgramEdits, TheCombinedLookupFindsTheUploadAndItsEditUnderTheEditLock)
{
    RunList runs;
    CaptureWriter capture = twoProgramScene();
    capture.call<Cmd_Context3D_setProgram>([](Cmd_Context3D_setProgram& c) { c.program = 0; });  // 16
    capture.call<Cmd_Context3D_drawTriangles>([](Cmd_Context3D_drawTriangles& c) { c.indexBufferId = 1; });  // 17
    const uint32_t run = runOf(runs, capture);
    RunGuard guard(run, false, runs);
    TelemetryDataBase& database = *guard.run()->database;
    const char* const fragmentText = "mov oc, v0.zyxw\n";
    ASSERT_EQ(uploadShaderForCommand(database, 15, vertexText, fragmentText).code, 0);

    struct Case {
        uint32_t index;
        uint64_t program;  // 0: none found
        CommandType kind;
        bool edited;
    };
    // Program 2 alone is edited, so the commands of program 1 are found without an edit. The last
    // row is the largest uint32_t, where a bounds check that adds one would wrap to 0.
    const Case cases[] = {
        {0, 0, {}, false},
        {3, 1, CommandType::Cmd_Program3D_upload, false},
        {4, 1, CommandType::Cmd_Context3D_setProgram, false},
        {12, 1, CommandType::Cmd_Context3D_drawTriangles, false},
        {11, 0, {}, false},  // a clear
        {15, 2, CommandType::Cmd_Program3D_upload, true},
        {16, 0, {}, false},  // a setProgram of program 0
        {17, 0, {}, false},  // a draw after it
        {18, 0, {}, false},  // past the last command
        {4294967295u, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        std::optional<ProgramAndEdit> found = programAndEditOfCommand(database, c.index);
        ASSERT_EQ(found.has_value(), c.program != 0);
        if (!found)
            continue;
        EXPECT_EQ(found->program.upload->programId, c.program);
        // The lookup gives the recorded upload even for command 15; the edited texts come
        // separately, in `edit`.
        EXPECT_EQ(found->program.upload, database.threeDShaders.at(c.program));
        EXPECT_EQ(found->program.kind, int32_t(c.kind));
        ASSERT_EQ(found->edit != nullptr, c.edited);
        if (c.edited) {
            EXPECT_EQ(found->edit->vertexText, vertexText);
            EXPECT_EQ(found->edit->fragmentText, fragmentText);
        }
        // The value returned keeps the edits locked for as long as it lives, which is why
        // resetting it opens them again.
        EXPECT_FALSE(editableElsewhere(database)) << "the edits may change while the lookup is read";
        found.reset();
        EXPECT_TRUE(editableElsewhere(database));
    }
}

}
}

