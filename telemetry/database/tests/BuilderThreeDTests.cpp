// Tests of the builder's recorded 3D commands and of 3D standby through the collapser.
#include "telemetry/database/tests/support/BuilderFixture.h"

#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/threed/CommandArena.h"
#include "telemetry/threed/tests/support/FakeCommand3D.h"
#include "telemetry/threed/tests/support/FakeThreeDCollapser.h"

#include "quelt3d/commands/Cmd_Program3D.h"

#include <memory>
#include <new>
#include <sstream>

using namespace telemetry;
using quelt3d::commands::CommandType;
using telemetry::testing::BuilderFixture;
using telemetry::testing::FakeCommand3D;
using telemetry::testing::FakeThreeDCollapser;

namespace {

// Feeds 3D commands to a database builder and checks where each one lands. Commands are
// constructed in whichever arena the builder currently names and then handed to addThreeDCommand.
// Outside standby they are stored in the database at once; in standby they go to a collapser made
// by a factory callback, and the ones it keeps reach the database at the first frame entry after
// an exit request. A standby test replaces the builder first, then records the player version,
// then the commands.
class ProgramUpload final : public quelt3d::commands::Cmd_Program3D {
public:
    explicit ProgramUpload(uint64_t program) { programId = program; }
    void replay(quelt3d::ReplayContext&) override {}
    // Copies into memory the caller supplies, which must hold objectSize() bytes; nothing is
    // allocated here.
    quelt3d::commands::Command3D* cloneInto(void* memory) const override { return new (memory) ProgramUpload(*this); }
    std::size_t objectSize() const override { return sizeof(ProgramUpload); }
    CommandType getType() const override { return CommandType::Cmd_Program3D_upload; }
    void dump(std::ostream& out, bool) const override { out << "upload " << programId; }
};

class ThreeD : public BuilderFixture {
public:
    // Asks the builder for its arena on every call, because the active arena changes when standby
    // ends.
    template <typename Command, typename... Arguments>
    Command* make(Arguments... arguments)
    {
        void* memory = builder->getActiveCommandArena().allocate(sizeof(Command));
        return new (memory) Command(arguments...);
    }

    void record(CommandType type) { builder->addThreeDCommand(id(".3d.call"), make<FakeCommand3D>(type, 16)); }

    // The factory runs later, not here: the builder calls it once it has a player version and a
    // command to collapse.
    void startInStandby()
    {
        builder = std::make_unique<TelemetryDataBaseBuilder>(
            db, true, [this](double version, quelt3d::IThreeDCollapserHost& host) {
                playerVersion = version;
                auto made = std::make_unique<FakeThreeDCollapser>(host);
                // Keeps a raw pointer before ownership passes to the builder, so it is valid only
                // while the builder holds the collapser.
                collapser = made.get();
                return made;
            });
    }

    CommandType typeOf(uint32_t command) { return db.threeDCommands.at(command)->getType(); }

    // Stays null until the factory runs, which lets a test prove that no collapser was made.
    FakeThreeDCollapser* collapser = nullptr;
    double playerVersion = -1;
};

}

TEST_F(ThreeD, CommandsAreNumberedTimedAndIndexed)
{
    time("t", 25);
    record(CommandType::Cmd_Context3D_clear);
    ProgramUpload* upload = make<ProgramUpload>(uint64_t(0x1234567890));
    builder->addThreeDCommand(id(".3d.call"), upload);
    EXPECT_FALSE(db.hasRenderToTexture);
    record(CommandType::Cmd_Context3D_setRenderToTexture);
    // Slot 0 is taken before the first recorded command, so three commands give a size of 4 and
    // the upload, recorded second, gets id 2.
    ASSERT_EQ(db.threeDCommands.size(), 4u);
    EXPECT_EQ(db.threeDCommands.at(2), upload);
    EXPECT_EQ(upload->commandId, 2u);
    EXPECT_EQ(upload->time, 25);
    EXPECT_EQ(db.threeDShaders.at(0x1234567890), upload);
    EXPECT_TRUE(db.hasRenderToTexture);
    EXPECT_EQ(db.threeDCommandTexts.size(), 4u);
    // This builder did not start in standby, so the exit request must have no effect even after
    // two frame entries.
    builder->requestExitThreeDStandby();
    enter();
    enter();
    EXPECT_FALSE(db.leftThreeDStandby);
}

TEST_F(ThreeD, ResourceTablesNumberObjectsFromOne)
{
    // Key 0 yields number 0 without using one up, so 900 still becomes 1. Asking for 900 again
    // returns its first number, and programs are counted apart from textures.
    EXPECT_EQ(builder->textureNumbers.find(0), 0u);
    EXPECT_EQ(builder->textureNumbers.find(900), 1u);
    EXPECT_EQ(builder->textureNumbers.find(7), 2u);
    EXPECT_EQ(builder->textureNumbers.find(900), 1u);
    EXPECT_EQ(builder->programNumbers.find(7), 1u);
}

TEST_F(ThreeD, StandbyCommandsReachOnlyTheCollapserAndComeBackAtTheNextFrameEntryAfterExit)
{
    startInStandby();
    EXPECT_TRUE(db.startedInThreeDStandby);
    EXPECT_NE(&builder->getActiveCommandArena(), &db.commandArena);
    value(".qvx.playerversion", 11);
    enter();
    record(CommandType::Cmd_Context3D_clear);
    record(CommandType::Cmd_Context3D_present);
    record(CommandType::Cmd_Context3D_clear);
    ASSERT_NE(collapser, nullptr);
    EXPECT_EQ(playerVersion, 11.0);
    EXPECT_EQ(collapser->added, 3);
    // Only the occupied slot 0 is there: all three commands went to the collapser, which keeps two
    // of them.
    EXPECT_EQ(db.threeDCommands.size(), 1u);

    std::ostringstream report;
    const uint64_t bytes = builder->reportMemory(report);
    EXPECT_NE(report.str().find("FakeThreeDCollapser: 2 kept\n\nTemp3dCommandMemory: "), std::string::npos);
    // The total is the two commands the collapser kept plus one chunk of the builder's own arena.
    EXPECT_EQ(bytes, 2 * sizeof(FakeCommand3D) + CommandArena::chunkSize);

    time("t", 10);
    // The request alone changes nothing visible; the next frame entry carries out the exit.
    builder->requestExitThreeDStandby();
    enter();
    EXPECT_TRUE(db.leftThreeDStandby);
    EXPECT_EQ(db.standbyExitTime, 10u);
    // Counts slot 0 as well as the two commands that came back.
    EXPECT_EQ(db.standbyExitCommandCount, 3u);
    ASSERT_EQ(db.threeDCommands.size(), 3u);
    EXPECT_EQ(typeOf(1), CommandType::Cmd_Context3D_clear);
    EXPECT_EQ(typeOf(2), CommandType::Cmd_Context3D_present);
    // Commands that come back carry the exit time 10, not the time they were recorded at.
    EXPECT_EQ(db.threeDCommands.at(2)->time, 10);
    EXPECT_EQ(&builder->getActiveCommandArena(), &db.commandArena);

    record(CommandType::Cmd_Context3D_setCulling);
    EXPECT_EQ(db.threeDCommands.size(), 4u);
    EXPECT_EQ(db.threeDCommands.at(3)->commandId, 3u);
    enter(5);
    EXPECT_EQ(tree(), ".qvx.playerversion@0=I11 .enter@0 t@10 .3d.exitstandby@10 .enter@10");
}

TEST_F(ThreeD, EveryFlushInStandbyEmptiesTheBuildersOwnArena)
{
    startInStandby();
    value(".qvx.playerversion", 11);
    enter();
    record(CommandType::Cmd_Context3D_clear);
    std::ostringstream report;
    // The second frame entry flushes the recorded command, so the arena reports 0 bytes although
    // standby goes on.
    enter();
    builder->reportMemory(report);
    EXPECT_NE(report.str().find("Temp3dCommandMemory: 0 bytes"), std::string::npos);
}

TEST_F(ThreeD, StandbyCommandBeforeThePlayerVersionEndsTheStream)
{
    startInStandby();
    // The factory takes the player version as an argument, so a command that arrives before it
    // cannot be collapsed and throws.
    EXPECT_THROW(record(CommandType::Cmd_Context3D_clear), UnparsableTelemetryData);
    EXPECT_EQ(collapser, nullptr);
}
