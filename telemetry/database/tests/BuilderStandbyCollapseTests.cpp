// 3D standby through the library's collapser: what a run holds after the exit, wherever the exit falls in the
// stream, and that nothing it keeps points into memory a flush or the exit gave back.
#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace telemetry {
namespace {

using namespace quelt3d::commands;
using quelt3d::testing::CaptureWriter;
using quelt3d::testing::payloadCopy;
using quelt3d::testing::payloadSize;

// Fills a payload with one byte value, so that a reader can tell from the bytes which upload they
// came from and whether they are still intact.
std::vector<std::uint8_t> tagged(std::uint8_t tag, std::size_t count) { return std::vector<std::uint8_t>(count, tag); }

void textureUpload(CaptureWriter& capture, std::uint64_t texture, std::uint32_t level, std::uint8_t tag)
{
    capture.call<Cmd_Texture3D_upload>([&](auto& c) {
        // Each level halves the side of 8: level 0 is 8 by 8 with 256 bytes, level 3 a single
        // pixel with 4.
        const std::int32_t side = 8 >> level;
        const auto bytes = tagged(tag, std::size_t(side * side * 4));
        c.textureId = texture, c.miplevel = level, c.format = 1, c.srcw = c.srch = side;
        c.srcdataAssign(payloadCopy(bytes), payloadSize(bytes));
    });
}

void vertexUpload(CaptureWriter& capture, std::uint64_t buffer, std::uint32_t first, std::uint32_t count, std::uint8_t tag)
{
    capture.call<Cmd_VertexBuffer3D_upload>([&](auto& c) {
        // 8 bytes per vertex, matching the two 32-bit words per vertex the buffer is created with
        // below.
        const auto bytes = tagged(tag, std::size_t(count) * 8);
        c.contextId = buffer, c.startVertex = first, c.numVertices = count, c.bytesPerVertex = 8;
        c.srcAssign(payloadCopy(bytes), payloadSize(bytes));
    });
}

// A texture of two levels and a vertex buffer, uploaded and replaced over frames of state changes and draws.
CaptureWriter standbyStream(int frames)
{
    CaptureWriter capture;
    // The start of the stream counts as frame 1, so this marker opens frame 2 and the loop below
    // begins with frame 3.
    capture.playerVersion(17).markedFrame();
    capture.call<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = c.height = 32; });
    capture.call<Cmd_Context3D_createTexture>([](auto& c) { c.resultId = 1, c.width = c.height = 8, c.format = 1; });
    textureUpload(capture, 1, 0, 10);
    textureUpload(capture, 1, 1, 11);
    capture.call<Cmd_Context3D_createVertexBuffer>([](auto& c) { c.resultId = 1, c.numVertices = 16, c.data32PerVertex = 2; });
    vertexUpload(capture, 1, 0, 16, 20);
    for (int frame = 0; frame < frames; ++frame) {
        capture.markedFrame();
        capture.call<Cmd_Context3D_clear>([&](auto& c) { c.red = float(frame) / 64, c.mask = 7; });
        capture.call<Cmd_Context3D_setTextureAt>([](auto& c) { c.texture = 1; });
        capture.call<Cmd_Context3D_drawTriangles>([](auto& c) { c.indexBufferId = 1, c.numTriangles = 1; });
        capture.call<Cmd_Context3D_present>([](auto&) {});
    }
    // Replaces level 0 whole but only vertices 4 to 7 of the 16, so the first vertex upload is
    // still needed afterwards.
    textureUpload(capture, 1, 0, 12);
    vertexUpload(capture, 1, 4, 4, 21);
    capture.markedFrame();
    return capture;
}

// Every payload of every command, read whole: an upload's bytes all carry its tag.
std::vector<std::string> payloadTags(const TelemetryDataBase& database)
{
    std::vector<std::string> tags;
    // Index 0 holds no command, so the numbers in the tags are positions counted from 1.
    for (std::uint32_t i = 1; i < database.threeDCommands.size(); ++i) {
        const Command3D* command = database.threeDCommands.at(i);
        const std::uint8_t* bytes = nullptr;
        if (const auto* upload = dynamic_cast<const Cmd_Texture3D_upload*>(command))
            bytes = upload->srcdata;
        else if (const auto* vertices = dynamic_cast<const Cmd_VertexBuffer3D_upload*>(command))
            bytes = vertices->src;
        if (!bytes)
            continue;
        const std::int32_t size = command->getDataSize();
        // Reading to the last byte is the point of the check: memory that was given back and
        // reused would show up as mixed values and be marked torn.
        const bool uniform = std::all_of(bytes, bytes + size, [&](std::uint8_t b) { return b == bytes[0]; });
        tags.push_back(std::to_string(i) + ":" + std::to_string(bytes[0]) + (uniform ? "" : " torn"));
    }
    return tags;
}

// One run from bytes to database. The members are declared in the order they depend on each other:
// the builder is built on the database and the decoder on both, and they are destroyed in reverse.
class StandbyRun {
public:
    StandbyRun() : builder(database, true), decoder(database.strings, builder) {}

    TelemetryDataBase database{0};
    TelemetryDataBaseBuilder builder;
    TelemetryStreamDecoder decoder;
};

TEST(StandbyCollapse, TheRunReplaysFromTheExitWithTheCollapsedCommandsFirst)
{
    const CaptureWriter capture = standbyStream(3);
    StandbyRun run;
    // Asked for before any byte is fed, so the exit happens in the middle of feed(), when frame 4
    // begins.
    run.builder.requestExitThreeDStandbyAtFrame(4);
    run.decoder.feed(capture.bytes().data(), capture.bytes().size());
    run.decoder.finish();
    const TelemetryDataBase& db = run.database;
    ASSERT_TRUE(db.leftThreeDStandby);
    const std::vector<std::uint64_t>& frames = *db.getFrameStartTimes();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(db.standbyExitTime, frames[3]) << "the entry of frame 4";
    // Creations and latest uploads of the texture and the buffer, 37 state commands, then frames 4 and 5 live.
    const std::uint32_t collapsed = 5 + 37;
    EXPECT_EQ(db.standbyExitCommandCount, collapsed + 1);
    // The unused index 0, the 42 collapsed commands, four commands for each of the two live frames
    // and the two uploads after them: 53 in all, with the uploads at 51 and 52.
    ASSERT_EQ(db.threeDCommands.size(), collapsed + 1 + 4 + 4 + 2);
    // Collapsed commands were issued earlier but are stored with the time of the exit, so they do
    // not run ahead of the frame they lead into.
    for (std::uint32_t i = 1; i <= collapsed; ++i)
        EXPECT_EQ(std::uint64_t(db.threeDCommands.at(i)->time), db.standbyExitTime) << i;
    std::ostringstream texts;
    for (std::uint32_t i = 1; i <= 5; ++i)
        texts << *db.threeDCommands.at(i) << "\n";
    EXPECT_EQ(texts.str(), "Context3D.createTexture(8, 8, 1, false, 0) ➤ 1\nTexture(1).upload(BGRA32, 0)\n"
                           "Texture(1).upload(BGRA32, 1)\nContext3D.createVertexBuffer(16, 2) ➤ 1\n"
                           "VertexBuffer3D(1).upload(8, 0, 16)\n");
    // Levels 0 and 1 and the whole buffer come from the collapsed part with their first tags,
    // since their replacements arrive after the exit.
    EXPECT_EQ(payloadTags(db), (std::vector<std::string>{"2:10", "3:11", "5:20", "51:12", "52:21"}));
}

TEST(StandbyCollapse, AFrameBeyondTheStreamKeepsTheRunInStandby)
{
    const CaptureWriter capture = standbyStream(2);
    StandbyRun run;
    run.builder.requestExitThreeDStandbyAtFrame(100);
    run.decoder.feed(capture.bytes().data(), capture.bytes().size());
    run.decoder.finish();
    EXPECT_FALSE(run.database.leftThreeDStandby);
    // The commands of a run that stays in standby do not reach the database: the size of 1 is the
    // unused index 0.
    EXPECT_EQ(run.database.threeDCommands.size(), 1u);
}

// The scratch arena is reset at each of the 50 frames before the exit: the flushed uploads are the run's own.
TEST(StandbyCollapse, UploadsOutliveTheFlushesOfFiftyFramesBeforeTheExit)
{
    const CaptureWriter capture = standbyStream(50);
    StandbyRun run;
    run.decoder.feed(capture.bytes().data(), capture.bytes().size());
    // Leaves standby after the whole stream was fed, so the uploads from its beginning have to
    // come through the flushes of all the frames.
    run.builder.exitThreeDStandby();
    run.decoder.finish();
    // The new level 0 upload, 12, takes the place of 10 and follows 11, as it was issued later.
    // The partial vertex upload does not cover the first one, so 20 and 21 are both kept, in that
    // order.
    EXPECT_EQ(payloadTags(run.database), (std::vector<std::string>{"2:11", "3:12", "5:20", "6:21"}));
}

// exit3DStandbyMode ends standby between two pieces of the stream, perhaps inside a 3D call object: here after
// each byte of two calls in turn.
TEST(StandbyCollapse, AnExitBetweenAnyTwoBytesKeepsEveryCommandWhole)
{
    CaptureWriter capture;
    capture.playerVersion(17).markedFrame();
    // The sizes before and after the two calls bound the cuts, so the loop covers the edges as
    // well as each byte in between.
    const std::size_t first = capture.bytes().size();
    capture.call<Cmd_Context3D_createTexture>([](auto& c) { c.resultId = 1, c.width = c.height = 8, c.format = 1; });
    // Level 3 has a payload of 4 bytes, which keeps the number of cuts small.
    textureUpload(capture, 1, 3, 10);
    const std::size_t last = capture.bytes().size();
    // A frame after the calls leaves bytes to feed even at the last cut.
    capture.markedFrame();
    const std::vector<std::uint8_t>& bytes = capture.bytes();
    for (std::size_t cut = first; cut <= last; ++cut) {
        // Each cut needs a fresh run, as standby is left once and the decoder keeps its place in
        // the stream.
        StandbyRun run;
        run.decoder.feed(bytes.data(), cut);
        try {
            // The decoder may hold half a call here, and the rest of it arrives when standby is
            // already over.
            run.builder.exitThreeDStandby();
            run.decoder.feed(bytes.data() + cut, bytes.size() - cut);
        } catch (const std::exception& error) {
            FAIL() << "cut at " << cut << ": " << error.what();
        }
        run.decoder.finish();
        std::ostringstream texts;
        for (std::uint32_t i = 1; i < run.database.threeDCommands.size(); ++i)
            texts << *run.database.threeDCommands.at(i) << "\n";
        // Whichever side of the exit the upload ends up on, it must be in the database, with its
        // payload whole as checked below.
        ASSERT_NE(texts.str().find("Texture(1).upload(BGRA32, 3)\n"), std::string::npos) << "cut at " << cut;
        for (const std::string& tag : payloadTags(run.database))
            ASSERT_EQ(tag.find("torn"), std::string::npos) << "cut at " << cut << ": command " << tag;
    }
}

}
}
