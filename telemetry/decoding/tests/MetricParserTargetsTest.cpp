// MetricParserTargetsTest.cpp: what the metric, rectangle, memory and sampler targets hand to the builder.
#include "telemetry/decoding/TelemetryParserTargets.h"

#include "telemetry/decoding/MetricNumbers.h"
#include "telemetry/decoding/NoltStreamReader.h"
#include "telemetry/decoding/ThreeD_Command_ParserTarget.h"
#include "telemetry/decoding/tests/support/DecodedRun.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"
#include "telemetry/threed/CommandArena.h"
#include "telemetry/threed/tests/support/FakeCommand3D.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <sstream>

namespace telemetry {
namespace {

using testing::DecodedRun;
using testing::NoltStreamEncoder;
using testing::timeMetric;
using testing::valueHead;
using ::testing::HasSubstr;
using ::testing::Not;

// Encodes small streams, decodes them and checks what the parser targets left in the database.
// Streams start from the version object made here, then add the metrics under test. Most tests
// decode through DecodedRun, the path that can hand objects over whole; some compare its text dump
// with that of the general reader, and the others look at single records, the stream clock or the
// string ids.
NoltStreamEncoder stream()
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    return enc;
}

// The database of a stream read by the general reader, which gives the targets every member apart.
std::string memberByMemberDump(const std::vector<uint8_t>& bytes)
{
    // Declared first because the builder and the dispatcher below both work on this database and
    // must not outlive it.
    TelemetryDataBase database(0);
    TelemetryDataBaseBuilder builder(database, false);
    TelemetryNOLTParserTarget dispatcher(database.strings, &builder);
    registerTelemetryParserTargets(dispatcher);
    NoltStreamReader reader(dispatcher);
    // The general reader is driven by hand in this order: size received, bytes, end of input, end
    // of stream. The dump comes last, so it includes whatever is added at the close.
    builder.setReceivedBytes(bytes.size());
    reader.feed(bytes.data(), bytes.size());
    reader.finish();
    builder.streamClosed();
    std::ostringstream out;
    writeCaptureDatabaseText(database, out);
    return out.str();
}

// Span, time and value objects of a known trait reach their targets whole, in the usual shapes
// and in others; each target must add what it adds from the same members given one by one.
TEST(MetricParserTargets, ObjectsHandedOverWholeGiveTheSameDatabaseAsMemberByMember)
{
    NoltStreamEncoder shapes = stream();
    // The second pass repeats each class and member list, so its shapes are already known by then.
    // The numbers that use i differ, so a value left over from the first pass would show in the
    // dump.
    for (int i = 0; i < 2; ++i) {
        timeMetric(shapes, ".enter", 10 + i);
        shapes.object(".time", {"name", "delta"}).string(".enter").number(5.5);
        // Members in another order, which a target must not read by position.
        shapes.object(".time", {"delta", "name"}).integer(3).string("t");
        shapes.object(".span", {"name", "delta", "span"}).string("s").integer(20).integer(5 + i);
        shapes.object(".span", {"name", "delta", "span"}).string("s").integer(20).number(2.5);
        shapes.object(".span", {"name", "delta"}).string("s").integer(4);
        shapes.object(".span", {"name", "span", "delta"}).string("s").integer(1).integer(3);
        // An empty name and a null span, neither of which is the usual type of text or number.
        shapes.object(".span", {"name", "delta", "span"}).string("").integer(2).null();
        valueHead(shapes, "v").integer(-i);
        valueHead(shapes, "v").number(0.5 + i);
        valueHead(shapes, "v").string("text");
        valueHead(shapes, "v").boolean(true);
        valueHead(shapes, "v").null();
        valueHead(shapes, "v").marker(NoltMarker::date);
        // Here the value comes before the name it belongs to.
        shapes.object(".value", {"value", "name"}).integer(7).string("w");
        // An additional member after the two usual ones; it must be handled in the same way on
        // both paths.
        shapes.object(".value", {"name", "value", "delta"}).string("w").integer(8).integer(100);
        testing::spanValueHead(shapes, "sv", 10, 5).integer(i);
    }
    // The two shared fixtures add ordinary metric, sampler and memory traffic to the odd shapes
    // above.
    const std::vector<uint8_t> streams[] = {shapes.take(), testing::metricsStream(), testing::samplerAndMemoryStream()};
    for (const std::vector<uint8_t>& bytes : streams) {
        DecodedRun whole;
        whole.feed(bytes);
        // Compares complete dumps, so a difference in any part that is written out fails the test.
        EXPECT_EQ(whole.dump(), memberByMemberDump(bytes)) << "stream of " << bytes.size() << " bytes";
    }
}

// Span objects with a value reach their target whole too: a value of each kind, none, members
// reordered or missing (the timing kept from the object before).
TEST(MetricParserTargets, SpanValueObjectsHandedOverWholeGiveTheSameDatabaseAsMemberByMember)
{
    NoltStreamEncoder shapes = stream();
    for (int i = 0; i < 2; ++i) {
        timeMetric(shapes, ".enter", 10);
        // True on the first pass and false on the second, so both boolean markers are covered.
        testing::spanValueHead(shapes, "sv", 10, 5 + i).boolean(i == 0);
        testing::spanValueHead(shapes, "sv", 10, 5).number(1.5 + i);
        testing::spanValueHead(shapes, "sv", 10, 5).string("text " + std::to_string(i));
        testing::spanValueHead(shapes, "sv", 10, 5).null();
        testing::spanValueHead(shapes, "sv", 10, 5).marker(NoltMarker::date);
        // The delta is a double here and has to end up as the same time as an integer would.
        shapes.object(".spanValue", {"name", "delta", "span", "value"}).string("sv").number(12.0).integer(3).integer(i);
        // The value arrives before the name and the timing, so it has to be held until the object
        // ends.
        shapes.object(".spanValue", {"value", "name", "span", "delta"}).integer(i).string("turned").integer(2).integer(8);
        // Neither delta nor span is given, so those of the object above, 8 and 2, apply again.
        shapes.object(".spanValue", {"name", "value"}).string("kept timing").integer(i);
        // No value at all, which is a different case from an explicit null.
        shapes.object(".spanValue", {"name", "delta", "span"}).string("no value").integer(4).integer(1);
    }
    timeMetric(shapes, ".enter", 10);
    const std::vector<uint8_t> bytes = shapes.take();
    DecodedRun whole;
    whole.feed(bytes);
    EXPECT_EQ(whole.dump(), memberByMemberDump(bytes));
}

TEST(MetricParserTargets, DeltasAreSignExtendedOrConvertedAndKeptUntilGivenAgain)
{
    // Each case writes a few metrics to a new stream and names the clock reading expected at its
    // end.
    struct Case {
        const char* what;
        void (*write)(NoltStreamEncoder&);
        uint64_t streamTime;
    };
    // Deltas add up from zero in 64 bits. An integer of -1 is sign-extended, so the clock wraps to
    // its highest value. The large double is 2^63 + 2048, exact as a double but too big for a
    // signed 64-bit integer. A fraction is cut off, so 7.9 counts as 7.
    const Case cases[] = {
        {"negative integer", [](NoltStreamEncoder& e) { timeMetric(e, "t", -1); }, UINT64_MAX},
        {"double above 2^63",
            [](NoltStreamEncoder& e) { e.object(".time", {"name", "delta"}).string("t").number(9223372036854777856.0); },
            9223372036854777856ull},
        {"double truncated", [](NoltStreamEncoder& e) { e.object(".span", {"name", "delta"}).string("s").number(7.9); }, 7},
        {"time without delta",
            [](NoltStreamEncoder& e) {
                // The second object has no delta and so uses 5 again: 5 + 5 = 10.
                timeMetric(e, "t", 5);
                e.object(".time", {"name"}).string("t");
            },
            10},
        {"span value without delta",
            [](NoltStreamEncoder& e) {
                // The delta of 3 is used twice, giving 6; the span of 1 does not move the clock.
                testing::spanValueHead(e, "s", 3, 1).integer(1);
                e.object(".spanValue", {"name", "span"}).string("s").integer(1);
            },
            6},
        {"values do not move the clock",
            [](NoltStreamEncoder& e) {
                // The 100 belongs to a plain value object and is not added, so the clock stays at
                // 4.
                timeMetric(e, "t", 4);
                e.object(".value", {"name", "delta", "value"}).string("v").integer(100).integer(1);
            },
            4},
    };
    for (const Case& c : cases) {
        NoltStreamEncoder enc = stream();
        c.write(enc);
        DecodedRun run;
        run.feed(enc.bytes());
        EXPECT_EQ(run.builder.getStreamTime(), c.streamTime) << c.what;
    }
}

TEST(MetricParserTargets, RectanglesKeepCoordinatesAndIdButNotNames)
{
    NoltStreamEncoder enc = stream();
    // Doubles are cut toward zero and held within 32 bits: -2.7 becomes -2 and 1e12 becomes
    // 2147483647.
    valueHead(enc, "r").object(".region", {"xmin", "xmax", "ymin", "ymax", "name", "symbolname", "modified"})
        .integer(1).number(-2.7).number(1e12).integer(4).string("n").string("s").boolean(true);
    // Only ymax is given. The other coordinates carry over from the rectangle before, but the
    // names and the modified flag start empty again.
    valueHead(enc, "r").object(".region", {"ymax"}).integer(9);
    // The id is 2^32 + 1 and keeps its low 32 bits, which are 1. The coordinates are 0, so nothing
    // carries over from the ".region" objects.
    valueHead(enc, ".player.bitmapdata").object(".bitmapDataRegion", {"id", "name"}).number(4294967297.0).string("ignored");
    // The id is missing and stays 1 from the object before.
    valueHead(enc, ".player.bitmapdata").object(".bitmapDataRegion", {"xmin"}).integer(-3);
    DecodedRun run;
    run.feed(enc.bytes());

    const auto text = [&](const RectangleRecord& r) {
        // An absent name gives a null pointer, which must not be added to a std::string, so it is
        // shown as empty text.
        const char* name = run.database.strings.getString(r.nameId);
        const char* symbol = run.database.strings.getString(r.symbolNameId);
        return std::to_string(r.xmin) + "," + std::to_string(r.xmax) + "," + std::to_string(r.ymin) + ","
            + std::to_string(r.ymax) + "," + (name ? name : "") + "," + (symbol ? symbol : "") + ","
            + std::to_string(r.modified) + "," + std::to_string(r.id);
    };
    // Four rectangles make a size of five because the records checked here start at index 1.
    ASSERT_EQ(run.database.rectangles.size(), 5u);
    EXPECT_EQ(text(run.database.rectangles.at(1)), "1,-2,2147483647,4,n,s,1,0");
    EXPECT_EQ(text(run.database.rectangles.at(2)), "1,-2,2147483647,9,,,0,0");
    EXPECT_EQ(text(run.database.rectangles.at(3)), "0,0,0,0,,,0,1");
    EXPECT_EQ(text(run.database.rectangles.at(4)), "-3,0,0,0,,,0,1");
    // Both bitmap rectangles have id 1; the map points to the later one, at index 4.
    EXPECT_EQ(run.database.bitmapDataMap.at(1), 4u);
}

// The sampler and memory fixture: ids 7 and 7.0 differ, a double size is ignored, and neither the
// allocation under another record class nor the top-level deallocation of 7 reaches the stores.
TEST(MetricParserTargets, MemoryRecordsReachTheAllocationStores)
{
    DecodedRun run;
    run.feed(testing::samplerAndMemoryStream());
    TelemetryDataBase& db = run.database;
    // Three allocations are stored, at indexes 1 to 3.
    ASSERT_EQ(db.objectAllocationTraces.size(), 4u);
    const auto record = [&](uint32_t i) {
        const AllocationRecord& r = db.objectAllocationTraces.at(i);
        return std::to_string(r.time) + " size " + std::to_string(r.size) + " stack " + std::to_string(r.stackId)
            + " " + db.strings.getString(r.typeNameId) + " freed " + std::to_string(r.deallocationTime);
    };
    EXPECT_EQ(record(1), "5100 size 64 stack 1 Sprite freed 5300");
    // The ignored double leaves the size at 0, yet the allocation itself is still recorded and
    // later freed.
    EXPECT_EQ(record(2), "5200 size 0 stack 0 Shape freed 5400");
    EXPECT_EQ(record(3), "5300 size 128 stack 1 Sprite freed 0");
    // The live entry must point at the stored record itself, the only one of the three not yet
    // freed.
    EXPECT_EQ(db.liveObjects.at(7), &db.objectAllocationTraces.at(3));
    // A double id is looked up by its bit pattern, which keeps 7.0 apart from the integer 7. Its
    // deallocation found no live object and waits here.
    EXPECT_EQ(db.earlyDeallocations.count(bitsOf(7.0)), 1u);
    EXPECT_EQ(db.earlyDeallocations.size(), 1u);
}

// Dynamic members give "value" twice; a trait reference would read no dynamic members, so each
// object has traits of its own. Arrays that are replaced must not leak.
TEST(MetricParserTargets, LaterValueOfAMemberReplacesTheEarlierOne)
{
    NoltStreamEncoder enc = stream();
    timeMetric(enc, ".enter", 0);
    // The sealed value is an array and the dynamic one is 3, so 3 must be what remains.
    enc.object(".value", {"name", "value"}, true).string("v").uintVector({1, 2}).member("value").integer(3).endDynamic();
    // The later value is null and clears the array, so no metric "w" may appear in the dump.
    enc.object(".value", {"value", "name"}, true).doubleVector({1}).string("w").member("value").null().endDynamic();
    // Here the repetition is within the sealed members, and null takes the place of both arrays.
    valueHead(enc, "s").object("Sampler_sample", {"ticktimes", "callstack", "ticktimes", "callstack"})
        .doubleVector({1}).uintVector({1}).null().null();
    timeMetric(enc, ".enter", 1);
    DecodedRun run;
    run.feed(enc.bytes());
    const std::string dump = run.dump();
    // The type letter shows that the kind was replaced along with the value.
    EXPECT_THAT(dump, HasSubstr("{n=\"v\",t=0,ty=\"I\",v=3}"));
    EXPECT_THAT(dump, Not(HasSubstr("\"w\"")));
}

// A recorded 3D call whose command is made in the builder's active arena, as the 3D targets do.
class FakeClearTarget final : public ThreeD_Command_ParserTarget {
public:
    explicit FakeClearTarget(uint32_t classNameId) : classNameId_(classNameId) {}
    uint32_t classNameId() const override { return classNameId_; }
    // Starts a new command for each object. Placement new builds it in the arena's memory, so the
    // pointer must not be deleted here.
    void begin() override
    {
        void* memory = owner()->builder()->getActiveCommandArena().allocate(sizeof(testing::FakeCommand3D));
        command_ = new (memory) testing::FakeCommand3D(quelt3d::commands::CommandType::Cmd_Context3D_clear);
    }
    // Null until the first begin, and afterwards the command of the latest object.
    quelt3d::commands::Command3D* getCommand() override { return command_; }

private:
    uint32_t classNameId_;
    quelt3d::commands::Command3D* command_ = nullptr;
};

TEST(MetricParserTargets, RecordedCallsAreStoredUnlessSkipped)
{
    NoltStreamEncoder enc = stream();
    timeMetric(enc, ".enter", 0);
    timeMetric(enc, "t", 5);
    valueHead(enc, "gl").object("Context3D_clear", {"red"}).integer(1);
    timeMetric(enc, ".enter", 1);
    // The same encoded bytes are decoded twice, each time with a new run, so the skip setting is
    // the only difference.
    for (const bool skip : {false, true}) {
        DecodedRun run;
        auto& map = run.decoder.dispatcher().targetMap();
        // The target has to be registered before the bytes are fed. Its name id comes from the
        // same map, so it matches the ids used for dispatching.
        map.registerTarget(std::make_unique<FakeClearTarget>(map.nameId("Context3D_clear")));
        run.decoder.dispatcher().setSkipThreeDObjects(skip);
        run.feed(enc.bytes());
        // One entry is there even when the call is skipped; the recorded call adds the second.
        EXPECT_EQ(run.database.threeDCommands.size(), skip ? 1u : 2u) << skip;
        // The value "gl" only carries the call and must not become a metric, whether the call is
        // skipped or not.
        EXPECT_THAT(run.dump(), Not(HasSubstr("\"gl\""))) << skip;
    }
}

TEST(MetricParserTargets, GroupsInternTheirNamesInAFixedOrder)
{
    // No stream is fed: setting up the run is what interns these names.
    DecodedRun run;
    // The recorded 3D calls and their members come first ("size" is one of those members).
    const char* const order[] = {"Context3D_dispose", "VertexBuffer3D_uploadDouble", "actionOnBothPass", "size", "y",
        "delta", ".error", ".response", ".span", ".spanValue", ".time", ".value", "name",
        "span", "value", ".rect", ".region", ".bitmapDataRegion", "xmin", "xmax", "ymin", "ymax", "symbolname",
        "modified", "id", ".memory.allocation", ".memory.objectAllocation", ".memory.deallocation",
        ".memory.reallocation", "time", "allocstack", "stackid", "type", "Sampler_sample", "numticks",
        "ticktimes", "callstack"};
    // Starts at 0, so even the first name needs an id above that.
    uint32_t previous = 0;
    for (const char* name : order) {
        // A name already interned returns its existing id. A missing one would be added at the end
        // with the highest id, and the next name already in the pool would then fail the
        // comparison.
        const uint32_t id = internString(run.database.strings, name);
        EXPECT_GT(id, previous) << name;
        previous = id;
    }
}

}
}
