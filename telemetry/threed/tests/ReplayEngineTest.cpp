// The replay engine: contexts kept forward and rebuilt behind, what a full clear lets it skip, the pictures of
// targets, wire frame, cancelling, and the latest replay error.
#include "telemetry/threed/ReplayEngine.h"
#include "telemetry/threed/ReplayTestHooks.h"
#include "telemetry/threed/tests/support/EngineRuns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <numeric>
#include <sstream>

namespace telemetry::testing {
namespace {

using quelt3d::CompressedTextureFormat;

// Drives a ReplayEngine over small runs and checks which commands it replays, in which context,
// and what picture or error it reports. Runs are built either from LoggedCommand objects, whose
// log shows the numbers replayed, or from captures that really draw. A test asks with
// addSeekRequest, waits with nextResult and then compares, so a replay is finished before its log
// is read. The command hook is shared by the whole process and has to be removed before the
// variables it refers to go.
std::vector<uint32_t> indexes(uint32_t first, uint32_t last)
{
    // The check keeps an inverted range empty: for 5 to 3 the unsigned difference would wrap to a
    // huge size. The range 101 to 150 gives 50 numbers.
    std::vector<uint32_t> all(last >= first ? last - first + 1 : 0);
    std::iota(all.begin(), all.end(), first);
    return all;
}

// Counts the contexts replays start: each fresh context begins at command 1.
class ContextCount {
public:
    ContextCount()
    {
        // Installed before the engine is made, so that the first context is counted too.
        setReplayCommandHook([this](uint32_t, uint32_t index) {
            if (index == 1)
                ++contexts;
        });
    }
    // The hook holds `this`, so it must not outlive the object.
    ~ContextCount() { setReplayCommandHook(nullptr); }

    // Atomic because the replay thread increments it while the test reads it.
    std::atomic<int> contexts{0};
};

TEST(ReplayEngine, ContinuesForwardAndStartsAfreshBehindItsPosition)
{
    RunList runs;
    const uint32_t run = addRun(runs);
    ReplayLog log;
    std::vector<Command3D*> commands;
    for (int i = 0; i < 200; ++i)
        commands.push_back(new LoggedCommand(CommandType::Cmd_Context3D_setCulling, log));
    appendCommands(runs, run, commands);
    ContextCount count;
    ReplayEngine engine(run, 17, CompressedTextureFormat::none, false, runs);

    struct Step {
        uint32_t request;
        std::vector<uint32_t> replayed;
        int contexts;
    };
    // Going from 100 to 150 replays the 50 commands between in the same context. Going back to 120
    // cannot undo commands, so a second context starts at 1.
    const Step steps[] = {
        {100, indexes(1, 100), 1},
        {100, {}, 1},  // the same command again: nothing to replay
        {150, indexes(101, 150), 1},
        {120, indexes(1, 120), 2},
    };
    for (const Step& step : steps) {
        engine.addSeekRequest(step.request);
        const std::optional<ReplayResult> result = nextResult(engine);
        ASSERT_TRUE(result) << step.request;
        EXPECT_EQ(result->command, step.request);
        // Taking the log also empties it, so a step sees just the commands it caused itself.
        EXPECT_EQ(log.take(), step.replayed) << step.request;
        EXPECT_EQ(count.contexts, step.contexts) << step.request;
        // A request for the position already reached replays nothing and leaves the progress at 0.
        EXPECT_FLOAT_EQ(engine.getProgress(), step.replayed.empty() ? 0.0f : 1.0f) << step.request;
    }
}

// Commands 1 to 100 cycle through clears, draws, presents and other calls; 90 is a clear with `mask`.
TEST(ReplayEngine, SkipsClearsDrawsAndPresentsThatALaterFullClearErases)
{
    // Picked by the number modulo 6: command 1 is a draw, 2 a present, 6 a clear. The first three
    // types are the ones a later full clear makes pointless; the others change state that later
    // commands need.
    const CommandType cycle[] = {CommandType::Cmd_Context3D_clear, CommandType::Cmd_Context3D_drawTriangles,
                                 CommandType::Cmd_Context3D_present, CommandType::Cmd_VertexBuffer3D_upload,
                                 CommandType::Cmd_Context3D_setCulling, CommandType::Cmd_Context3D_createTexture};
    struct Case {
        uint32_t mask;
        bool rendersToTexture;
        bool skips;
    };
    // Mask 7 counts as a full clear and 3 does not. In the third case the clear is full, but a
    // clear wipes just the current target, so earlier draws into a texture could still matter.
    for (const Case& c : {Case{7, false, true}, Case{3, false, false}, Case{7, true, false}}) {
        RunList runs;
        const uint32_t run = addRun(runs);
        ReplayLog log;
        std::vector<Command3D*> commands;
        std::vector<uint32_t> expected;
        for (uint32_t index = 1; index <= 100; ++index) {
            const CommandType type = cycle[index % 6];
            // A real clear, because the mask has to be read from it. It writes no log, so 90 is
            // missing from the expected numbers in all three cases.
            if (index == 90) {
                auto* clear = new Cmd_Context3D_clear;
                clear->mask = c.mask;
                commands.push_back(clear);
                continue;
            }
            commands.push_back(new LoggedCommand(type, log));
            const bool erased = type == CommandType::Cmd_Context3D_clear ||
                                type == CommandType::Cmd_Context3D_drawTriangles ||
                                type == CommandType::Cmd_Context3D_present;
            // When skipping, 45 of the first 89 commands remain, and with 91 to 100 that makes 55;
            // otherwise 99 are expected. Draws after the clear, such as 91, are kept.
            if (!(c.skips && index < 90 && erased))
                expected.push_back(index);
        }
        appendCommands(runs, run, commands);
        if (c.rendersToTexture) {
            RunGuard guard(run, true, runs);
            // Set by hand, as no command of this list renders to a texture.
            guard.run()->database->hasRenderToTexture = true;
        }
        ReplayEngine engine(run, 17, CompressedTextureFormat::none, false, runs);
        engine.addSeekRequest(100);
        ASSERT_TRUE(nextResult(engine)) << c.mask;
        EXPECT_EQ(log.take(), expected) << "mask " << c.mask << (c.rendersToTexture ? " rendering to a texture" : "");
    }
}

TEST(ReplayEngine, PicturesOfTheBackBufferAfterAPresentAndNoneAfterConfiguringIt)
{
    RunList runs;
    CaptureWriter capture = quadScene(2);
    capture.call<Cmd_Context3D_configureBackBuffer>([](Cmd_Context3D_configureBackBuffer& c) {
        c.width = 16, c.height = 16;
    });
    const uint32_t run = runOf(runs, capture);
    // Two frames end at command 16, so the start of a third would be 17, which is the configure
    // call added above.
    const uint32_t configured = quadFrameStart(2);
    ReplayEngine engine(run, 17, CompressedTextureFormat::none, false, runs);

    struct Step {
        uint32_t request;
        bool picture;
        int32_t target;
    };
    // Target 0 is the back buffer being drawn and -1 the picture just presented. After the
    // configure call the new back buffer has no content yet, so there is no picture.
    const Step steps[] = {
        {quadFrameStart(1) + 1, true, 0},    // the second frame drawn, before its present
        {quadFrameStart(1) + 2, true, -1},   // right after its present
        {quadFrameStart(1) + 2, true, -1},   // the same again: a new canvas of the same picture
        {configured, false, 0},
    };
    for (const Step& step : steps) {
        engine.addSeekRequest(step.request);
        std::optional<ReplayResult> result = nextResult(engine);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->renderTarget, step.target) << step.request;
        EXPECT_EQ(result->surface, -1) << step.request;
        // Stops the test on a mismatch, since the lines below read the canvas.
        ASSERT_EQ(result->canvas != nullptr, step.picture) << step.request;
        if (!step.picture)
            continue;
        EXPECT_EQ(result->canvas->getWidth(), 32);
        // The corner lies outside the quad and shows the clear colour of frame 1, which tells this
        // frame from the first; the middle shows the quad.
        EXPECT_EQ(pixelOf(*result->canvas, 1, 1), bgraOf(clearColour(1))) << step.request;
        EXPECT_EQ(pixelOf(*result->canvas, 16, 16), bgraOf(quadColour)) << step.request;
    }
}

TEST(ReplayEngine, RectangleTextureTargetsHaveTheSizeTheyWereMadeWith)
{
    RunList runs;
    CaptureWriter capture;
    // Larger than the texture, so a picture with the size of the back buffer would be noticed.
    capture.call<Cmd_Context3D_configureBackBuffer>([](Cmd_Context3D_configureBackBuffer& c) {
        c.width = 32, c.height = 32;
    });
    capture.call<Cmd_Context3D_createRectangleTexture>([](Cmd_Context3D_createRectangleTexture& c) {
        c.resultId = 5, c.width = 20, c.height = 12, c.format = 1, c.optimizeForRenderToTexture = true;
    });
    capture.call<Cmd_Context3D_setRenderToTexture>([](Cmd_Context3D_setRenderToTexture& c) { c.texture = 5; });
    capture.call<Cmd_Context3D_clear>([](Cmd_Context3D_clear& c) { c.green = 1, c.alpha = 1, c.mask = 1; });
    const uint32_t run = runOf(runs, capture);
    ReplayEngine engine(run, 17, CompressedTextureFormat::none, false, runs);
    engine.addSeekRequest(4);
    std::optional<ReplayResult> result = nextResult(engine);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->errorCode, 0) << result->errorText;
    // Targets go by the run's own numbering, not by the id 5 the capture gave the texture.
    EXPECT_EQ(result->renderTarget, 1);  // the run's first texture number
    EXPECT_EQ(result->surface, -1);
    ASSERT_TRUE(result->canvas);
    EXPECT_EQ(result->canvas->getWidth(), 20);
    EXPECT_EQ(result->canvas->getHeight(), 12);
    // The last pixel of 20 by 12, so the clear must have reached the far corner.
    EXPECT_EQ(pixelOf(*result->canvas, 19, 11), bgraOf({0, 1, 0, 1}));
}

TEST(ReplayEngine, WireFrameReplaysWithoutWritingTheRecordedBackBuffer)
{
    RunList runs;
    const uint32_t run = runOf(runs, quadScene(1));
    ReplayEngine engine(run, 17, CompressedTextureFormat::none, true, runs);
    // Command 12, the draw, before the frame is presented.
    engine.addSeekRequest(quadFrameStart(0) + 1);
    std::optional<ReplayResult> result = nextResult(engine);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->canvas);
    EXPECT_EQ(pixelOf(*result->canvas, 1, 1), bgraOf(clearColour(0)));
    EXPECT_EQ(result->errorCode, 0) << result->errorText;

    RunGuard guard(run, false, runs);
    TelemetryDataBase& database = *guard.run()->database;
    // The cast to a reference throws if command 1 is of another type, so a changed scene fails
    // here at once.
    const auto& configure = dynamic_cast<const Cmd_Context3D_configureBackBuffer&>(*database.threeDCommands.at(1));
    // The replay must not leave settings of its own in the recorded command: both the field and
    // the text shown for it are still those of the capture.
    EXPECT_EQ(configure.antiAlias, 0);
    EXPECT_EQ(std::string(database.strings.getStringOrEmpty(database.getThreeDCommandText(1, false))),
              "Context3D.configureBackBuffer(32, 32, 0, true)");
}

// Command 37 uploads into a level its texture does not have; later commands replay cleanly.
TEST(ReplayEngine, ReportsTheLatestErrorUntilAFreshContext)
{
    RunList runs;
    CaptureWriter capture = quadScene(8);
    std::string failingText;
    const std::vector<uint8_t> texels(8 * 8 * 4, 0x80);
    capture.call<Cmd_Context3D_createTexture>([](Cmd_Context3D_createTexture& c) {
        c.resultId = 1, c.width = 8, c.height = 8, c.format = 1;
    });
    // Gives the last request, 36, a command to end on just before the failing one.
    capture.call<Cmd_Context3D_setCulling>([](Cmd_Context3D_setCulling&) {});
    capture.call<Cmd_Texture3D_upload>([&](Cmd_Texture3D_upload& c) {
        c.textureId = 1, c.format = 1, c.srcw = 8, c.srch = 8, c.srcbytesperline = 32, c.miplevel = 9;
        c.srcdataAssign(quelt3d::testing::payloadCopy(texels), quelt3d::testing::payloadSize(texels));
        std::ostringstream text;
        // The reported error text is the failing command printed as a stream, so the expected text
        // is made the same way.
        text << c;
        failingText = text.str();
    });
    const uint32_t failing = 37;
    // Eight frames end at 34, and the three calls above bring the count to 37.
    ASSERT_EQ(capture.calls(), failing);
    capture.frame();
    // With the extra frame ending at 40, these reach command 210, so 200 can be asked for.
    for (int i = 0; i < 170; ++i)
        capture.call<Cmd_Context3D_setCulling>([](Cmd_Context3D_setCulling&) {});
    const uint32_t run = runOf(runs, capture);
    int64_t failingTime = 0;
    {
        RunGuard guard(run, false, runs);
        failingTime = guard.run()->database->threeDCommands.at(failing)->time;
    }
    ReplayEngine engine(run, 17, CompressedTextureFormat::none, false, runs);
    // At 40 and 200 the error of 37 is still reported, although the commands after it succeed. 36
    // lies behind, so a fresh context stops short of the failure and reports none.
    for (const uint32_t request : {40u, 200u, 36u}) {
        engine.addSeekRequest(request);
        const std::optional<ReplayResult> result = nextResult(engine);
        ASSERT_TRUE(result);
        const bool reported = request >= failing;
        EXPECT_EQ(result->errorCode != 0, reported) << request;
        if (!reported)
            continue;
        EXPECT_EQ(result->errorTime, uint64_t(failingTime)) << request;
        EXPECT_EQ(result->errorText, failingText) << request;
    }
}

// A stall before command 50 of 200 lets the test cancel while the replay runs.
TEST(ReplayEngine, CancellingEndsTheReplayAtTheNextCommandWithoutAResult)
{
    RunList runs;
    const uint32_t run = addRun(runs);
    ReplayLog log;
    std::vector<Command3D*> commands;
    for (int i = 0; i < 200; ++i)
        commands.push_back(new LoggedCommand(CommandType::Cmd_Context3D_setCulling, log));
    appendCommands(runs, run, commands);
    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false, released = false;
    // Called before the command runs, so command 50 is still to be done when the test cancels.
    setReplayCommandHook([&](uint32_t, uint32_t index) {
        if (index != 50)
            return;
        std::unique_lock lock(mutex);
        stalled = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    ReplayEngine engine(run, 17, CompressedTextureFormat::none, false, runs);
    engine.addSeekRequest(200);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return stalled; }));
    }
    // The replay is held in the hook at this point, so cancelling must return without waiting for
    // it.
    engine.cancelAllSeekRequests();
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    engine.addSeekRequest(10);
    const std::optional<ReplayResult> result = nextResult(engine);
    // The hook uses this function's locals, so it is removed before an assertion can leave the
    // function.
    setReplayCommandHook(nullptr);
    ASSERT_TRUE(result);
    // Nothing arrives for the cancelled 200: the first result is that of the later request.
    EXPECT_EQ(result->command, 10u);
    // Command 50 had already begun when the cancel came and is completed; 51 is where the replay
    // ends.
    std::vector<uint32_t> expected = indexes(1, 50);
    for (const uint32_t index : indexes(1, 10))  // 10 lies behind: a fresh context replays 1 to 10
        expected.push_back(index);
    EXPECT_EQ(log.take(), expected);
}

}
}
