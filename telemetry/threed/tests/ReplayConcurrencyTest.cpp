// Replays of a live capture that grows meanwhile, each stalled between two commands while the main thread restarts
// or drops the engine, the hook throws, the run closes, or the program is edited and reverted; and writers of the
// run list getting in while a replay runs.
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/threed/ProgramEdits.h"
#include "telemetry/threed/ReplayEngine.h"
#include "telemetry/threed/ReplayTestHooks.h"
#include "telemetry/threed/tests/support/EngineRuns.h"

#include "platform/executor/ManualExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <stdexcept>
#include <thread>

namespace telemetry::testing {
namespace {

using quelt3d::CompressedTextureFormat;

// Runs replays against a capture that a feeder thread is still extending, and disturbs them at a
// known command. A process-wide hook, called on the replay thread before a command runs, stops at
// a Stall; the test waits for the stall, makes its change, releases the gate and checks the next
// result. The run list is shared by feeder, replay and test, so guards are held briefly. Command
// `stallAt` must lie beyond the commands asked for after a disturbance and before the one being
// replayed during it.
constexpr uint32_t stallAt = 40;
constexpr int frames = 200;
constexpr uint32_t program = 3;  // the scene's upload
const char* const vertexText = "mov op, va0\nmov v0, va1\n";
// Swaps the first and third components, so an edited quad shows red and blue exchanged.
const char* const swappedFragment = "mov oc, v0.zyxw\n";

// A gate the replay thread stops at, once, until the test lets it go.
class Stall {
public:
    // The predicate makes a release that came first count as well: the thread then passes without
    // blocking. A gate is not closed again, so a second stall needs a second Stall.
    void wait()
    {
        std::unique_lock lock(mutex_);
        stalled_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }

    // The time limit turns a replay that never gets to the gate into a failure instead of a hang.
    // The assertion leaves this method, not the calling test.
    void awaitStall()
    {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::minutes(1), [this] { return stalled_; }));
    }

    void release()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stalled_ = false;
    bool released_ = false;
};

// Records the serious errors the replay threads post to the main thread.
class SeriousErrors : public MainThreadPumpHandlers {
public:
    void notifyScriptNewRun(int32_t) override {}
    void notifyScriptTelemetryListeners(int32_t, const char*, const TelemetryEventValue&) override {}
    std::string requestClientConfigFromScript() override { return ""; }
    // Runs when the test drains its executor, so the count is written and read on the test's
    // thread and can be a plain int.
    void showSeriousErrorDialog() override { ++count; }
    void reportLocalizedError(const std::string&) override {}
    void notifyScriptUnitTestException(const std::string&) override {}

    int count = 0;
};

// A run fed frame by frame from a second thread while the test's replays run.
class LiveReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        run = addRun(runs);
        feed = std::make_unique<RunFeed>(runs, run);
        const std::vector<uint8_t>& bytes = scene.bytes();
        const size_t head = bytes.size() / 10;
        // The first tenth is fed before the thread starts, so the run already has data when a test
        // begins.
        feed->feed(bytes.data(), head);
        // `head` is copied because SetUp returns while the thread still runs.
        feeder = std::thread([this, head] {
            const std::vector<uint8_t>& all = scene.bytes();
            // Pieces of 97 bytes may end in the middle of a command. For 1000 bytes the head is
            // 100, pieces start at 100, 197 and so on, and the last starts at 973 with 27 bytes.
            for (size_t at = head; at < all.size() && !stopFeeding; at += 97)
                feed->feed(all.data() + at, std::min<size_t>(97, all.size() - at));
        });
    }

    // The feeder uses `feed`, so it is joined before the feed goes. The hook refers to the fixture
    // or to a test's locals and is removed before the replay threads are shut down.
    void TearDown() override
    {
        stopFeeding = true;
        feeder.join();
        feed.reset();
        setReplayCommandHook(nullptr);
        shutdownReplayThreads();
    }

    // Stalls the first replay that reaches command `stallAt`.
    void stallOnce()
    {
        setReplayCommandHook([this](uint32_t, uint32_t index) {
            // The index is compared first, so the flag is taken at `stallAt` and not by an earlier
            // command. The exchange lets one replay in; later ones run past.
            if (index == stallAt && !stalledOnce.exchange(true))
                stall.wait();
        });
    }

    // Waits until the feed has brought commands up to `command`.
    void awaitCommand(uint32_t command)
    {
        // The guard is made anew for each try, which leaves the feeder room to write in between.
        // Command 71 exists once the list holds more than 71 entries, since commands are indexed
        // by their number.
        ASSERT_TRUE(eventually([&] {
            RunGuard guard(run, false, runs);
            return guard.run() && guard.run()->database->threeDCommands.size() > command;
        }));
    }

    // Asks for `command` once the feed has brought it.
    void request(ReplayEngine& engine, uint32_t command)
    {
        awaitCommand(command);
        engine.addSeekRequest(command);
    }

    std::unique_ptr<ReplayEngine> newEngine()
    {
        return std::make_unique<ReplayEngine>(run, 17, CompressedTextureFormat::none, false, runs);
    }

    // The picture's middle pixel at `command`, replayed by `engine`.
    std::array<int, 4> quadPixel(ReplayEngine& engine, uint32_t command)
    {
        request(engine, command);
        const std::optional<ReplayResult> result = nextResult(engine);
        // No canvas gives -1 in all four channels, so the caller's comparison fails instead of a
        // null canvas being read.
        if (!result || !result->canvas)
            return {-1, -1, -1, -1};
        return pixelOf(*result->canvas, 16, 16);
    }

    quelt3d::shaders::VuldError edit(const char* fragment)
    {
        RunGuard guard(run, false, runs);
        return uploadShaderForCommand(*guard.run()->database, program, vertexText, fragment);
    }

    void revert()
    {
        RunGuard guard(run, false, runs);
        revertShaderForCommand(*guard.run()->database, program);
    }

    RunList runs;
    uint32_t run = 0;
    const CaptureWriter scene = quadScene(frames);
    std::unique_ptr<RunFeed> feed;
    std::thread feeder;
    std::atomic<bool> stopFeeding{false};
    Stall stall;
    std::atomic<bool> stalledOnce{false};
};

TEST_F(LiveReplay, RestartLeavesTheStalledReplayToEndUnheard)
{
    stallOnce();
    ReplayEngine engine(run, 17, CompressedTextureFormat::none, false, runs);
    request(engine, quadFrameStart(20));
    stall.awaitStall();
    // Returns although the old thread is still held at the gate, which opens on the next line; a
    // restart that waited for that thread would hang here.
    engine.restart(17, CompressedTextureFormat::none, false);
    stall.release();
    request(engine, quadFrameStart(5) + 2);
    const std::optional<ReplayResult> result = nextResult(engine);
    ASSERT_TRUE(result);
    // The abandoned replay was heading for command 71, so a result for 28 shows that it came from
    // the restarted engine.
    EXPECT_EQ(result->command, quadFrameStart(5) + 2);
    EXPECT_TRUE(result->canvas);
}

TEST_F(LiveReplay, CollectingTheEngineEndsItsStalledThread)
{
    stallOnce();
    std::unique_ptr<ReplayEngine> engine = newEngine();
    request(*engine, quadFrameStart(20));
    stall.awaitStall();
    // Dropping the engine must not wait for its thread either, as the gate is still closed.
    engine.reset();
    stall.release();
    shutdownReplayThreads();  // returns once the dropped engine's thread has ended
    std::unique_ptr<ReplayEngine> next = newEngine();
    EXPECT_EQ(quadPixel(*next, quadFrameStart(2) + 1), bgraOf(quadColour));
}

TEST_F(LiveReplay, AnUnexpectedExceptionEndsTheThreadUntilARestart)
{
    const auto executor = std::make_shared<platform::ManualExecutor>();
    const auto errors = std::make_shared<SeriousErrors>();
    installMainThreadExecutor(executor);
    installMainThreadPumpHandlers(errors);
    // Throws on the replay thread before command 40, once, so that the replay after the restart
    // runs undisturbed.
    setReplayCommandHook([this](uint32_t, uint32_t index) {
        if (index == stallAt && !stalledOnce.exchange(true))
            throw std::runtime_error("injected between commands");
    });
    ReplayEngine engine(run, 17, CompressedTextureFormat::none, false, runs);
    request(engine, quadFrameStart(20));
    // Posted errors wait in the manual executor, so the loop has to drain it before looking at the
    // count.
    ASSERT_TRUE(eventually([&] {
        executor->runPending();
        return errors->count > 0;
    }));
    // With its thread ended the engine accepts the request but has nothing to give until it is
    // restarted.
    engine.addSeekRequest(quadFrameStart(1));
    ReplayResult result;
    EXPECT_FALSE(engine.takeResult(result));
    engine.restart(17, CompressedTextureFormat::none, false);
    EXPECT_EQ(quadPixel(engine, quadFrameStart(1) + 1), bgraOf(quadColour));
    installMainThreadPumpHandlers(nullptr);
}

// The run closes while the replay stalls; every later command stalls too, long enough for the replay to let the list
// go, until the run is closed.
TEST_F(LiveReplay, ClosingTheRunEndsTheReplayWithoutAPicture)
{
    std::atomic<bool> closed{false};
    setReplayCommandHook([&](uint32_t, uint32_t index) {
        if (index == stallAt && !stalledOnce.exchange(true))
            stall.wait();
        if (index > stallAt && !closed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    ReplayEngine engine(run, 17, CompressedTextureFormat::none, false, runs);
    // Command 131 leaves 91 commands after the stall, at 10 ms apiece about 0.9 seconds for the
    // closer to get the list.
    request(engine, quadFrameStart(40));
    stall.awaitStall();
    // Feeding ends before the run is closed. The empty thread takes the feeder's place because
    // TearDown joins it again, and joining a thread twice throws.
    stopFeeding = true;
    feeder.join();
    feeder = std::thread([] {});
    std::thread closer([&] {
        RunListGuard guard(true, runs);
        runs.closeRun(run);
        closed = true;
    });
    stall.release();
    const std::optional<ReplayResult> result = nextResult(engine);
    // Joined ahead of the assertions: one that returned early would destroy a joinable thread and
    // terminate the process.
    closer.join();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->canvas);
    // A request made after the close is still answered, again without a picture, so a caller
    // waiting for it does not wait forever.
    engine.addSeekRequest(quadFrameStart(1));
    const std::optional<ReplayResult> after = nextResult(engine);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->canvas);
}

TEST_F(LiveReplay, EditsAndRevertsMadeDuringAReplayReachTheNextFreshContext)
{
    const std::array<int, 4> swapped = bgraOf({quadColour[2], quadColour[1], quadColour[0], quadColour[3]});
    ReplayEngine engine(run, 17, CompressedTextureFormat::none, false, runs);
    struct Step {
        bool editing;
        std::array<int, 4> pixel;
    };
    // The order matters: the second step reverts the edit that the first one made.
    const Step steps[] = {{true, swapped}, {false, bgraOf(quadColour)}};
    Stall gates[2];
    for (int i = 0; i < 2; ++i) {
        const Step& step = steps[i];
        Stall& gate = gates[i];
        // Both the flag and the gate work once, so a round clears the flag and takes a gate of its
        // own.
        stalledOnce = false;
        setReplayCommandHook([&](uint32_t, uint32_t index) {
            if (index == stallAt && !stalledOnce.exchange(true))
                gate.wait();
        });
        engine.restart(17, CompressedTextureFormat::none, false);
        request(engine, quadFrameStart(20));
        gate.awaitStall();
        // The stalled replay is past the upload at command 3, so the change cannot reach the
        // context it is using.
        if (step.editing)
            EXPECT_EQ(edit(swappedFragment).code, 0);
        else
            revert();
        gate.release();
        ASSERT_TRUE(nextResult(engine));
        // Command 18 lies behind 71, so a fresh context replays the upload, now edited or
        // reverted.
        EXPECT_EQ(quadPixel(engine, quadFrameStart(2) + 1), step.pixel) << (step.editing ? "edited" : "reverted");
    }
}

// From command `stallAt` on, until the writer is in, each command takes 20 ms: long enough for the replay to let the
// list go between commands.
TEST_F(LiveReplay, AThreadAddingARunGetsTheListWithinOneCommand)
{
    // Zero means not yet in askedAt and gotAt, which works because commands count from 1.
    std::atomic<uint32_t> current{0};
    std::atomic<uint32_t> askedAt{0};
    std::atomic<uint32_t> gotAt{0};
    std::atomic<bool> asking{false};
    setReplayCommandHook([&](uint32_t, uint32_t index) {
        current = index;
        if (asking && askedAt == 0)
            askedAt = index;
        if (index == stallAt && !stalledOnce.exchange(true))
            stall.wait();
        if (index >= stallAt && gotAt == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    ReplayEngine engine(run, 17, CompressedTextureFormat::none, false, runs);
    request(engine, quadFrameStart(40));
    stall.awaitStall();
    std::thread adder([&] {
        asking = true;
        RunListGuard guard(true, runs);
        // Read with the list held for writing: the command the replay had last announced when it
        // let go.
        gotAt = current.load();
        runs.addRun();
    });
    stall.release();
    adder.join();
    ASSERT_TRUE(nextResult(engine));
    EXPECT_GT(gotAt.load(), 0u);
    // Asked during command 41, the writer gets in before 42 is run; the hook may have announced 42
    // by then, hence the one extra.
    EXPECT_LE(gotAt.load(), askedAt.load() + 1) << "asked at command " << askedAt << ", got it at " << gotAt;
}

}
}
