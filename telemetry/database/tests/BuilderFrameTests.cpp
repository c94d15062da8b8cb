// Tests of the builder's frames, synthetic frames and the runtime status with its events.
#include "telemetry/database/tests/support/BuilderFixture.h"

#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"
#include "telemetry/database/BuilderLimits.h"
#include "telemetry/database/TelemetryExceptions.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace telemetry;
using telemetry::testing::BuilderFixture;
using telemetry::testing::RecordingPumpHandlers;

namespace {

using Entry = std::pair<int32_t, int64_t>;

class Frames : public BuilderFixture {};

// Adds recording handlers to the fixture, so a test can compare the status entries in the database
// with the events announced through the main thread pump. The two are checked apart because an
// entry can be stored without its event going out, as happens for an unsupported version.
class Status : public BuilderFixture {
public:
    Status()
    {
        // Events queued before the test's own input are pumped out and dropped here, so that the
        // first drained() reports what the test itself caused.
        installMainThreadPumpHandlers(events);
        drainMainThreadPump();
        events->calls.clear();
    }

    std::vector<std::string> drained()
    {
        // Events reach the recorder when the pump is drained, so this has to come first. The
        // exchange then leaves the list empty, and a second call returns what was announced since
        // the first.
        drainMainThreadPump();
        return std::exchange(events->calls, {});
    }

    // Type and value of a status entry.
    Entry status(const std::string& name)
    {
        const StatusValue& entry = db.targetAppStatus.at(id(name));
        return {entry.type, entry.value};
    }

    std::shared_ptr<RecordingPumpHandlers> events = std::make_shared<RecordingPumpHandlers>();
};

const std::string statusChange = "event 3 statusChange none";

}

TEST_F(Frames, FrameMarkersStartFramesAndScreenMarkersSegments)
{
    time(".qvx.frame", 100);
    // The clock moves by 50 to 150 and the span is 10 long, so the segment starts at 140. The
    // marker below brings no time of its own and starts its frame at 150.
    span(".rend.screen", 10, 50);
    value(".qvx.frame", 0);
    EXPECT_EQ(frameStarts(), (std::vector<uint64_t>{0, 100, 150}));
    EXPECT_EQ(db.segmentLists[1].startTimes, (std::vector<uint64_t>{0, 140}));
    EXPECT_TRUE(db.segmentLists[0].hasMarks);
}

TEST_F(Frames, EarlierScreenMarkerIsIgnoredButAnEarlierFrameEndsTheStream)
{
    time(".rend.screen", 100);
    time(".qvx.frame", 0);
    // This span ends at 110 and starts at 60, before the segment at 100, and is passed over. The
    // frame span below ends at 120 and starts at 70, before the frame at 100, and that throws.
    span(".rend.screen", 50, 10);
    EXPECT_EQ(db.segmentLists[1].startTimes, (std::vector<uint64_t>{0, 100}));
    EXPECT_THROW(span(".qvx.frame", 50, 10), UnparsableTelemetryData);
    EXPECT_EQ(frameStarts(), (std::vector<uint64_t>{0, 100}));
}

TEST_F(Frames, WorkerPollsWithoutFrameMarkersMakeFramesAndPseudoSpansUntilARealFrame)
{
    // With no frame marked so far, the poll at 250000 makes frames at 100000 and 200000, the
    // multiples it has passed. The next poll, at 350000, adds 300000.
    time(".player.workerpoll", 250000);
    value("x", 1);
    time(".player.workerpoll", 100000);
    EXPECT_EQ(frameStarts(), (std::vector<uint64_t>{0, 100000, 200000, 300000}));
    // After this real frame at 400000 the poll at 500000 makes neither a frame nor a pseudo span,
    // and stands at the top level of the tree.
    time(".qvx.frame", 50000);
    time(".player.workerpoll", 100000);
    EXPECT_EQ(frameStarts(), (std::vector<uint64_t>{0, 100000, 200000, 300000, 400000}));
    EXPECT_EQ(tree(), ".zq.pseudo[0,250000]{.player.workerpoll@250000} "
                      ".zq.pseudo[250000,350000]{.qvx.rate@250000=I100000 x@250000=I1 .player.workerpoll@350000} "
                      ".qvx.rate@350000=I100000 .qvx.frame@400000 .player.workerpoll@500000");
}

// A poll after a long idle adds a bounded number of frames, the last of them as long as the rest
// of the gap, and the stream goes on.
TEST_F(Frames, WorkerPollsAfterLongIdlesAddBoundedFramesAndKeepTheStream)
{
    const uint64_t bound = maxSyntheticFramesPerStep;
    // Twice the gap that the bounded frames cover at the usual interval. With a bound of 4 the
    // starts would be 0, 1, 2, 3 and 8 intervals: the last one jumps to the end.
    const uint64_t twoHours = 2 * bound * syntheticFrameInterval;
    time(".player.workerpoll", twoHours);
    std::vector<uint64_t> starts = frameStarts();
    ASSERT_EQ(starts.size(), bound + 1);
    EXPECT_EQ(starts[bound - 1], (bound - 1) * syntheticFrameInterval);
    EXPECT_EQ(starts.back(), twoHours);
    time(".player.workerpoll", uint64_t(1) << 50);
    starts = frameStarts();
    ASSERT_EQ(starts.size(), 2 * bound + 1);
    // The clock after this gap need not fall on a multiple of the interval, so the last start is
    // rounded down to one.
    EXPECT_EQ(starts.back(), (twoHours + (uint64_t(1) << 50)) / syntheticFrameInterval * syntheticFrameInterval);
    time(".player.workerpoll", syntheticFrameInterval);
    EXPECT_EQ(frameStarts().size(), 2 * bound + 2);
}

// Past the frames a stream of this size may make up, each poll adds one frame for its whole gap.
TEST_F(Frames, MadeUpFramesStopGrowingWithTheGapsOnceTheStreamHasUsedItsShare)
{
    const uint64_t hour = uint64_t(maxSyntheticFramesPerStep) * syntheticFrameInterval;
    // The division counts the polls whose full share of frames fits the allowance; three more run
    // past it.
    const uint64_t polls = syntheticFrameAllowance / maxSyntheticFramesPerStep + 3;
    for (uint64_t poll = 0; poll < polls; ++poll)
        time(".player.workerpoll", hour);
    const std::vector<uint64_t> starts = frameStarts();
    EXPECT_LE(starts.size(), syntheticFrameAllowance + 3);
    EXPECT_EQ(starts.back(), polls * hour);
    // The last two starts lie a whole hour apart, so the last poll added a single frame.
    EXPECT_EQ(starts[starts.size() - 2], (polls - 1) * hour);
}

TEST_F(Frames, WorkerPollAfterAFlushedFrameEntryOnANewPlayerKeepsTheStream)
{
    text(".player.version", "11,6");
    enter();
    time("a", 10);
    // This entry flushes the ones before it and is itself held back. The poll's pseudo span must
    // therefore start here, at 10, and not at 0, among entries already stored.
    enter();
    EXPECT_NO_THROW(time(".player.workerpoll", 5));
    EXPECT_EQ(tree(), ".player.version@0=S\"11,6\" .enter@0 a@10 .zq.pseudo[10,15]{.enter@10 .player.workerpoll@15}");
}

TEST_F(Status, PauseAndCategoriesAreSetAndAnnouncedAndRecorded)
{
    enter();
    builder->addBoolValue(id(".tlm.player.pause"), true);
    text(".tlm.category.enable", "sampler");
    text(".tlm.category.stop", "memory");
    enter();
    EXPECT_EQ(status("pause"), (Entry{StatusValue::boolean, 1}));
    EXPECT_EQ(status("sampler_enable"), (Entry{StatusValue::boolean, 1}));
    // A stop is stored as the category's start entry set to 0, whereas an enable has an entry of
    // its own.
    EXPECT_EQ(status("memory_start"), (Entry{StatusValue::boolean, 0}));
    EXPECT_EQ(drained(), (std::vector<std::string>(3, statusChange)));
    EXPECT_EQ(tree(), ".enter@0 .tlm.player.pause@0=B1 .tlm.category.enable@0=S\"sampler\" "
                      ".tlm.category.stop@0=S\"memory\"");
}

TEST_F(Status, ComposedNamesAreCutTo199Characters)
{
    // The cut applies to the composed name, so the 300 letters push out whatever is appended to
    // them and the entry is found under 199 letters alone.
    text(".tlm.category.start", std::string(300, 'c'));
    EXPECT_EQ(status(std::string(199, 'c')), (Entry{StatusValue::boolean, 1}));
}

TEST_F(Status, TelemetryVersionIsStoredAndAnnounced)
{
    text(".tlm.version", "3,2");
    EXPECT_EQ(db.telemetryVersion.major, 3u);
    EXPECT_EQ(db.telemetryVersion.minor, 2u);
    EXPECT_EQ(status("majorVersion"), (Entry{StatusValue::integer, 3}));
    EXPECT_EQ(status("minorVersion"), (Entry{StatusValue::integer, 2}));
    // Major and minor are two entries but share one event.
    EXPECT_EQ(drained(), std::vector<std::string>{statusChange});
}

TEST_F(Status, UnsupportedTelemetryVersionIsRaisedAfterTheStatusAndBeforeTheEvent)
{
    try {
        text(".tlm.version", "4,0");
        FAIL() << "version 4 accepted";
    } catch (const UnsupportedTelemetryVersion& error) {
        EXPECT_FALSE(error.isTooOld());
    }
    EXPECT_EQ(status("majorVersion"), (Entry{StatusValue::integer, 4}));
    EXPECT_TRUE(drained().empty());
    try {
        // A negative major counts as too old, not as a huge unsigned number, which would be too
        // new.
        text(".tlm.version", "-1");
        FAIL() << "version -1 accepted";
    } catch (const UnsupportedTelemetryVersion& error) {
        EXPECT_TRUE(error.isTooOld());
    }
}
