// A live run captured in 3D standby: its 3D calls collapse until the scripts end standby, then it records them.
#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "telemetry/capture/tests/support/CaptureFixture.h"
#include "telemetry/capture/tests/support/FakeRuntime.h"

#include <sstream>
#include <string>
#include <vector>

namespace telemetry::testing {
namespace {

using namespace quelt3d::commands;
using quelt3d::testing::CaptureWriter;
using quelt3d::testing::payloadCopy;
using quelt3d::testing::payloadSize;

// A capture is written in full first, then streamed in two parts through a fake runtime to a live
// run that starts in 3D standby. Between the parts the test ends standby by hand, as a script
// would, and looks at which commands the database then holds. The start setting is switched on
// before each case and off after it, so that it does not leak into other tests. The database is
// read under the run's guard, because the run is still being filled while the test looks.
class LiveStandby : public CaptureFixture {
protected:
    LiveStandby() { setStartInThreeDStandby(true); }
    ~LiveStandby() override { setStartInThreeDStandby(false); }

    // What `reading` finds in the run's database, read under the run's lock.
    template <class Read>
    auto read(std::int32_t run, Read reading)
    {
        RunGuard guard(static_cast<std::uint32_t>(run), false);
        // The plain auto return type gives back a copy, so the result stays usable after the guard
        // has gone.
        return reading(*guard.run()->database);
    }
};

void upload(CaptureWriter& capture, std::uint32_t level, std::uint8_t tag)
{
    capture.call<Cmd_Texture3D_upload>([&](auto& c) {
        // Level 0 has 16 texels, or 64 bytes; level 1 has 16 >> 2 = 4 texels, or 16 bytes. Every
        // byte is the tag, so any byte of a recorded upload tells which call it came from.
        const std::vector<std::uint8_t> texels(std::size_t(16 >> (2 * level)) * 4, tag);
        c.textureId = 7, c.miplevel = level, c.format = 1, c.srcw = c.srch = 4 >> level;
        c.srcdataAssign(payloadCopy(texels), payloadSize(texels));
    });
}

std::string texts(const TelemetryDataBase& database, std::uint32_t from, std::uint32_t to)
{
    std::ostringstream text;
    // The range is cut at the end of the list, so asking for more commands than there are gives
    // fewer lines instead of an error.
    for (std::uint32_t i = from; i < to && i < database.threeDCommands.size(); ++i)
        text << *database.threeDCommands.at(i) << "\n";
    return text.str();
}

TEST_F(LiveStandby, TheExitRecordsTheCollapsedCommandsAndLaterCallsAsTheyCome)
{
    CaptureWriter capture;
    capture.playerVersion(17).markedFrame();
    capture.call<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = c.height = 16; });
    capture.call<Cmd_Context3D_createTexture>([](auto& c) { c.resultId = 7, c.width = c.height = 4, c.format = 1; });
    for (std::uint8_t frame = 1; frame <= 5; ++frame) {
        upload(capture, 0, frame);
        capture.call<Cmd_Context3D_present>([](auto&) {});
        capture.markedFrame();
    }
    // Marks the cut: what is written up to here arrives in standby, the level 1 upload and its
    // frame after the exit.
    const std::size_t standbyBytes = capture.bytes().size();
    upload(capture, 1, 9);
    capture.markedFrame();
    const std::vector<std::uint8_t>& bytes = capture.bytes();
    // The announcement of the run, at its first bytes, already finds it recording in standby.
    std::string announcedInStandby;
    // Set before the runtime connects, or the announcement could pass unobserved.
    pump.handlers->onCall = [&](const std::string& call) {
        if (call.rfind("newRun ", 0) == 0) {
            RunGuard guard(static_cast<std::uint32_t>(std::stoi(call.substr(7))), false);
            const auto* builder = guard.run() ? guard.run()->builder : nullptr;
            announcedInStandby = builder && builder->isInThreeDStandby() ? "standby" : "no builder in standby";
        }
    };
    FakeRuntime runtime(port);
    runtime.stream(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(standbyBytes)), 3, 32);
    const std::int32_t run = pump.waitForNewRun();
    EXPECT_EQ(announcedInStandby, "standby");
    // The exit has to wait until the whole first part is in the database; sooner, some uploads
    // would still be on their way.
    ASSERT_TRUE(pump.waitUntil([&] { return read(run, [](const TelemetryDataBase& db) { return db.getFrameCount(); }) == 7; }));
    // Five uploads and five presents have gone by without lengthening the list.
    EXPECT_EQ(read(run, [](const TelemetryDataBase& db) { return db.threeDCommands.size(); }), 1u);

    {  // as TelemetryRun.exit3DStandbyMode does, between two pieces of the stream
        RunGuard guard(static_cast<std::uint32_t>(run), true);
        ASSERT_TRUE(guard.run()->builder && guard.run()->builder->isInThreeDStandby());
        guard.run()->builder->exitThreeDStandby();
    }
    // The number of commands at the exit is also the index at which later calls begin.
    const std::uint32_t collapsed = read(run, [](const TelemetryDataBase& db) { return db.standbyExitCommandCount; });
    EXPECT_EQ(read(run, [](const TelemetryDataBase& db) { return db.leftThreeDStandby; }), true);
    // The capture's texture 7 is listed as 1, and of the five uploads to level 0 one is left.
    EXPECT_EQ(read(run, [&](const TelemetryDataBase& db) { return texts(db, 1, 3); }),
        "Context3D.createTexture(4, 4, 1, false, 0) ➤ 1\nTexture(1).upload(BGRA32, 0)\n");
    EXPECT_EQ(read(run, [&](const TelemetryDataBase& db) {
        // The cast to a reference throws if another kind of command stands here. The last byte is
        // the tag of the upload, and 5 is that of the fifth frame.
        const auto& upload = dynamic_cast<const Cmd_Texture3D_upload&>(*db.threeDCommands.at(2));
        return int(upload.srcdata[upload.dataSize - 1]);
    }), 5) << "the latest upload";
    EXPECT_EQ(read(run, [&](const TelemetryDataBase& db) { return texts(db, collapsed - 1, collapsed); }),
        "Context3D.setProgramConstants(VERTEX, 0, 128)\n");

    runtime.stream(std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(standbyBytes), bytes.end()), 4, 32);
    runtime.close();
    ASSERT_TRUE(waitForEnd(run));
    // Up to five commands are asked for and one line is expected, so this also shows that nothing
    // else was recorded after the exit.
    EXPECT_EQ(read(run, [&](const TelemetryDataBase& db) { return texts(db, collapsed, collapsed + 5); }),
        "Texture(1).upload(BGRA32, 1)\n");
}

}
}
