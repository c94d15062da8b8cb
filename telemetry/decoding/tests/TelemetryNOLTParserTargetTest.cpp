// TelemetryNOLTParserTargetTest.cpp: routing of objects, members and children to registered targets.
#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

#include "telemetry/database/StringPool.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/NoltStreamReader.h"
#include "telemetry/decoding/TelemetryStreamReader.h"
#include "telemetry/decoding/ThreeD_Command_ParserTarget.h"
#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace telemetry {
namespace {

using testing::NoltStreamEncoder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using IObjectTarget = TelemetryNOLTParserTarget::IObjectTarget;

using Log = std::vector<std::string>;

// Feeds encoded streams through a reader into the dispatcher and compares the calls that
// registered targets receive with an expected log. The reader turns bytes into events, the
// dispatcher routes them to the target of the object's class, and the recording targets append
// their calls to one shared log, so the order across targets is checked too. Several tests take
// the log of the general reader as the standard and demand the same from the reader bound to the
// dispatcher, or from a stream cut in two at every position.
std::string text(const StringPool& pool, uint32_t id) { return pool.getString(id); }

// Writes every call down as "<class> <call>"; a child is described again at commit time.
template <typename Base>
class Recording : public Base {
public:
    // The pool and the log are borrowed, and the destructor still writes to them, so both must
    // outlive the target.
    Recording(StringPool& pool, const char* className, Log& log)
        : pool_(pool), classNameId_(internString(pool, className)), log_(log)
    {
    }
    ~Recording() override { say("destroyed"); }

    uint32_t classNameId() const override { return classNameId_; }
    void begin() override
    {
        // One target serves many objects in turn, so the child of the previous one has to be
        // forgotten.
        child_ = nullptr;
        say("begin");
    }
    void commit(TelemetryDataBaseBuilder*) override
    {
        // Asks the child for its class again, which gives a wrong answer if the child was released
        // or reused before its parent's commit.
        say(child_ ? "commit with child " + text(pool_, child_->classNameId()) : "commit");
        // Thrown after the log entry, so that a refused commit still shows in the log.
        if (throwOnCommit)
            throw UnparsableTelemetryData("refused");
    }
    void onNull(uint32_t member) override { say(field(member) + "null"); }
    void onBoolean(uint32_t member, bool value) override { say(field(member) + (value ? "true" : "false")); }
    // std::to_string writes six decimals, so 0.5 is noted as "0.500000d"; the d keeps doubles
    // apart from integers.
    void onDouble(uint32_t member, double value) override { say(field(member) + std::to_string(value) + "d"); }
    void onInteger(uint32_t member, int32_t value) override { say(field(member) + std::to_string(value)); }
    void onString(uint32_t member, uint32_t id) override { say(field(member) + "'" + text(pool_, id) + "'"); }
    // Notes whether the child came from a registered target in use or was made as a temporary.
    // Returning true keeps the child, which is what allows commit to look at it again.
    bool onChildObject(uint32_t member, IObjectTarget* child) override
    {
        child_ = child;
        say(field(member) + "child " + text(pool_, child->classNameId()) + (child->isInUse() ? " in use" : "") +
            (child->isTemporary() ? " temporary" : ""));
        return true;
    }
    void onUintVector(uint32_t member, UintVectorRef vector) override
    {
        // Only the length is noted, so vectors of equal length but different contents look the
        // same in the log.
        say(field(member) + "uints " + std::to_string(vector->length()));
    }

    bool throwOnCommit = false;

private:
    std::string field(uint32_t member) const { return text(pool_, member) + "="; }
    void say(const std::string& what) { log_.push_back(text(pool_, classNameId_) + " " + what); }

    StringPool& pool_;
    uint32_t classNameId_;
    Log& log_;
    const IObjectTarget* child_ = nullptr;
};

using RecordingTarget = Recording<TelemetryNOLTParserTarget::IObjectTarget>;

// Adds the recording to the 3D base class, so that skip mode has a 3D object to hide.
class RecordingThreeDTarget : public Recording<ThreeD_Command_ParserTarget> {
public:
    using Recording::Recording;
    quelt3d::commands::Command3D* getCommand() override { return nullptr; }
};

class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest() : dispatcher(pool, nullptr)
    {
        for (const char* name : {".value", ".rect", ".span"})
            add<RecordingTarget>(name);
        threeD = add<RecordingThreeDTarget>("Context3D_clear");
    }

    // Ownership goes to the target map; the returned pointer is valid until the map replaces the
    // target or is destroyed.
    template <typename Target>
    Target* add(const char* className)
    {
        auto target = std::make_unique<Target>(pool, className, log);
        Target* kept = target.get();
        dispatcher.targetMap().registerTarget(std::move(target));
        return kept;
    }

    void feed(const std::vector<uint8_t>& bytes)
    {
        // A new reader for each call starts with empty string and trait tables, while the
        // dispatcher and its targets carry over from one stream to the next.
        NoltStreamReader reader(dispatcher);
        reader.feed(bytes.data(), bytes.size());
    }

    // The calls of the stream fed to a new reader in two pieces, cut at `cut`.
    template <typename Reader>
    Log callsWhenCut(const std::vector<uint8_t>& stream, size_t cut)
    {
        log.clear();
        {
            Reader reader(dispatcher);
            // Cuts at 0 and at the full size make one of the two pieces empty, so feeding zero
            // bytes has to be harmless.
            reader.feed(stream.data(), cut);
            reader.feed(stream.data() + cut, stream.size() - cut);
        }
        return log;
    }

    // The pool and the log stand before the dispatcher and are therefore destroyed after it, when
    // its targets have written their last entries.
    StringPool pool;
    Log log;
    TelemetryNOLTParserTarget dispatcher;
    RecordingThreeDTarget* threeD;
};

TEST_F(DispatcherTest, TopLevelObjectCommitsOnceAfterItsLastMember)
{
    NoltStreamEncoder enc;
    enc.object(".span", {"name", "delta"}).string("frame").integer(4);
    // The outer object has no target and leaves no entry. Its .rect still gets begin and its
    // member, but no commit, because only top-level objects are committed.
    enc.object("unregistered", {"a"}).object(".rect", {"xmin"}).integer(1);
    enc.object(".span", {"name", "delta"}).string("frame").null();
    feed(enc.bytes());
    EXPECT_THAT(log, ElementsAre(".span begin", ".span name='frame'", ".span delta=4", ".span commit",
        ".rect begin", ".rect xmin=1",
        ".span begin", ".span name='frame'", ".span delta=null", ".span commit"));
}

TEST_F(DispatcherTest, ChildGoesToItsParentUnderTheParentsMemberAndStaysUntilCommit)
{
    NoltStreamEncoder enc;
    enc.object(".value", {"name", "value", "after"}).string("region");
    // This .rect ends after its single member, so the 9 that follows belongs to the parent's
    // "after". The second .rect stands at top level and is committed, using the same target.
    enc.object(".rect", {"xmin"}).integer(3);
    enc.integer(9);
    enc.object(".rect", {"xmin"}).integer(4);
    feed(enc.bytes());
    EXPECT_THAT(log, ElementsAre(".value begin", ".value name='region'", ".rect begin", ".rect xmin=3",
        ".value value=child .rect in use", ".value after=9", ".value commit with child .rect",
        ".rect begin", ".rect xmin=4", ".rect commit"));
}

TEST_F(DispatcherTest, UnregisteredChildIsATemporaryTargetOfItsClass)
{
    NoltStreamEncoder enc;
    // The parent learns the class of the child, but the temporary target records nothing, so the
    // vector leaves no entry.
    enc.object(".value", {"value"}).object("Mystery", {"v"}).uintVector({1, 2});
    feed(enc.bytes());
    EXPECT_THAT(log, ElementsAre(".value begin", ".value value=child Mystery in use temporary",
        ".value commit with child Mystery"));
}

// A child its parent ignores is released when it ends, and a kept child when its parent keeps
// another: their targets serve the next objects of their class inside the same top-level object.
TEST_F(DispatcherTest, ChildrenNoParentHoldsAreReleasedAsTheyEnd)
{
    NoltStreamEncoder enc;
    enc.object("unregistered", {"a", "b"}).object(".rect", {"xmin"}).integer(1).object(".rect", {"xmin"}).integer(2);
    enc.object(".value", {"value", "value", "value"}).object(".rect", {"xmin"}).integer(3);
    // The .rect with 4 finds the registered target still held by the parent as the child with 3,
    // so it becomes a temporary and its xmin is not noted. Once the parent keeps that temporary,
    // the registered target is free again and serves the .rect with 5.
    enc.object(".rect", {"xmin"}).integer(4).object(".rect", {"xmin"}).integer(5);
    feed(enc.bytes());
    EXPECT_THAT(log, ElementsAre(".rect begin", ".rect xmin=1", ".rect begin", ".rect xmin=2",
        ".value begin", ".rect begin", ".rect xmin=3", ".value value=child .rect in use",
        ".value value=child .rect in use temporary", ".rect begin", ".rect xmin=5", ".value value=child .rect in use",
        ".value commit with child .rect"));
}

TEST_F(DispatcherTest, ObjectNestedInItsOwnClassIsIgnored)
{
    NoltStreamEncoder enc;
    // The target for .value is busy with the outer object when the inner one starts, so the inner
    // one becomes a temporary and neither "inner" nor 5 is noted.
    enc.object(".value", {"name", "value"}).string("outer").object(".value", {"name", "value"}).string("inner").integer(5);
    feed(enc.bytes());
    EXPECT_THAT(log, ElementsAre(".value begin", ".value name='outer'", ".value value=child .value in use temporary",
        ".value commit with child .value"));
}

TEST_F(DispatcherTest, SkipModeHidesThreeDObjectsFromTheirTarget)
{
    NoltStreamEncoder enc;
    enc.object(".value", {"value"}).object("Context3D_clear", {"red"}).integer(1);

    dispatcher.setSkipThreeDObjects(true);
    feed(enc.bytes());
    // The parent is still told of a child, but of one with an empty class name that is neither in
    // use nor temporary; that is why the expected entries end in a space.
    EXPECT_THAT(log, ElementsAre(".value begin", ".value value=child ", ".value commit with child "));

    log.clear();
    dispatcher.setSkipThreeDObjects(false);
    feed(enc.bytes());
    EXPECT_THAT(log, ElementsAre(".value begin", "Context3D_clear begin", "Context3D_clear red=1",
        ".value value=child Context3D_clear in use", ".value commit with child Context3D_clear"));
    // The target is free again once the parent has been committed.
    EXPECT_FALSE(threeD->isInUse());
}

TEST_F(DispatcherTest, ValuesOutsideAnyObjectAreRejected)
{
    // Each case calls the dispatcher directly while no object is open and is paired with the words
    // that its error message has to contain.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a null value", [&] { dispatcher.onNull(); }},
        {"a boolean value", [&] { dispatcher.onBoolean(true); }},
        {"an integer value", [&] { dispatcher.onInteger(1); }},
        {"a double value", [&] { dispatcher.onDouble(1); }},
        {"a string value", [&] { dispatcher.onString(1); }},
        {"a byte array", [&] { dispatcher.onByteArray(nullptr, 0); }},
        {"an integer vector", [&] { dispatcher.onUintVector(NativeNolt::makeRC<NativeNolt::NoltUintVector>(3u, false)); }},
        {"a double vector", [&] { dispatcher.onDoubleVector(std::make_unique<double[]>(2), 2); }},
        {"an object end", [&] { dispatcher.endObject(); }},
    };
    for (const auto& [what, call] : cases) {
        try {
            call();
            // Records a failure without throwing, so the catch below does not see it and the
            // remaining cases still run.
            ADD_FAILURE() << what << " accepted";
        } catch (const UnparsableTelemetryData& error) {
            EXPECT_THAT(error.what(), HasSubstr(std::string(what) + " outside any object"));
        }
    }
    // A date is the exception: it is ignored even where no object is open.
    EXPECT_NO_THROW(dispatcher.onDate(0));
    EXPECT_TRUE(log.empty());
}

TEST_F(DispatcherTest, StreamWithoutTheSignatureFails)
{
    NoltStreamEncoder enc;
    enc.string("GET / HTTP/1.1");
    EXPECT_THROW(feed(enc.bytes()), UnparsableTelemetryData);
}

TEST_F(DispatcherTest, EveryCutOfTheStreamGivesTheSameCalls)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    for (int i = 0; i < 3; ++i) {
        // The names run s0, s1, s0, so the third round repeats a text the reader already knows,
        // while the deltas 0, 1000 and 2000 are of different sizes.
        enc.object(".span", {"name", "delta"}).string("s" + std::to_string(i % 2)).integer(i * 1000);
        enc.object(".value", {"name", "value"}).string("v").object(".rect", {"xmin"}).integer(-i);
        enc.object(".value", {"name", "value"}).string("gl").object("Context3D_clear", {"red"}).integer(i);
        enc.object(".value", {"name", "value"}).string("u").object("Odd", {"x"}).object(".span", {"name", "delta"}).string("in").null();
    }
    const std::vector<uint8_t> stream = enc.take();
    feed(stream);
    const Log whole = log;
    // Runs up to and including the full size, so the cuts before the first byte and after the last
    // are tried as well.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        ASSERT_EQ(callsWhenCut<NoltStreamReader>(stream, cut), whole) << "cut at " << cut;
    }
}

// The reader that calls the dispatcher directly, with its object and member calls inlined.
TEST_F(DispatcherTest, ReaderBoundToTheDispatcherMakesTheSameCallsAtEveryCut)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    enc.object(".span", {"name", "delta"}).string("s").integer(1000);
    enc.object(".value", {"name", "value"}).string("u").object("Odd", {"x"}).object(".span", {"name"}).string("in");
    enc.object(".value", {"value", "value"}).object(".rect", {"xmin"}).integer(3).object(".rect", {"xmin"}).integer(4);
    enc.object("unregistered", {"a"}).object(".value", {"value"}).object(".value", {"name"}).string("inner");
    const std::vector<uint8_t> stream = enc.take();
    // The fixture's feed uses the general reader, and its log is the standard for the bound one
    // below.
    feed(stream);
    const Log whole = log;
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        ASSERT_EQ(callsWhenCut<TelemetryStreamReader>(stream, cut), whole) << "cut at " << cut;
    }
    // A target left in use would turn the next object of its class into a temporary, so after all
    // the cuts each one has to be free.
    for (const char* name : {".value", ".rect", ".span"})
        EXPECT_FALSE(dispatcher.targetMap().find(internString(pool, name))->isInUse()) << name;
}

// Objects of a known trait whose members are scalars go to their target whole; from a member that
// is not a scalar, or a string not seen before, member by member.
TEST_F(DispatcherTest, ObjectsHandedOverWholeMakeTheSameCallsAsMemberByMemberAtEveryCut)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    for (int i = 0; i < 3; ++i) {
        // The rounds repeat traits and strings because only objects of a known trait can be handed
        // over whole. Within them, scalar members alternate with dates, undefined values, vectors
        // and child objects, which force the reader back to single members.
        enc.object(".span", {"name", "delta"}).string("s").integer(i);
        enc.object(".span", {"name", "delta"}).string("").null();
        enc.object(".value", {"name", "value"}).string("v").boolean(i == 1);
        enc.object(".value", {"name", "value"}).string("v").number(i + 0.5);
        enc.object(".value", {"name", "value"}).string("v").marker(NoltMarker::date);
        enc.object(".value", {"name", "value"}).string("v").undefined();
        // "new 0", "new 1" and "new 2" differ, so this member is an unseen string in every round.
        enc.object(".value", {"name", "value"}).string("v").string("new " + std::to_string(i));
        enc.object(".value", {"name", "value"}).string("v").object(".rect", {"xmin"}).integer(i);
        enc.object(".value", {"name", "value"}).string("v").object(".value", {"name", "value"}).string("v").integer(i);
        enc.object(".value", {"value", "name"}).uintVector({1}).string("v");
        enc.object(".value", {"value", "after"}).object(".rect", {"xmin"}).integer(i).integer(i);
        enc.object("Odd", {"x"}).integer(i);
        enc.object("Context3D_clear", {"red"}).integer(i);
        enc.object(".rect", {"a", "b", "c", "d", "e"}).integer(1).integer(2).integer(3).integer(4).integer(i);
    }
    const std::vector<uint8_t> stream = enc.take();
    // With skipping on, Context3D_clear must be hidden in the same way by both readers, so the
    // standard log is taken anew for each setting.
    for (bool skip : {false, true}) {
        dispatcher.setSkipThreeDObjects(skip);
        log.clear();
        feed(stream);
        const Log memberByMember = log;
        for (size_t cut = 0; cut <= stream.size(); ++cut)
            ASSERT_EQ(callsWhenCut<TelemetryStreamReader>(stream, cut), memberByMember)
                << "cut at " << cut << (skip ? ", skipping 3D objects" : "");
        for (const char* name : {".value", ".rect", ".span", "Context3D_clear"})
            EXPECT_FALSE(dispatcher.targetMap().find(internString(pool, name))->isInUse()) << name;
    }
}

// Strings an object handed over whole sends for the first time are referred to by later members
// of the same object and by later objects; wherever the stream is cut, each reference finds its text.
TEST_F(DispatcherTest, NewStringsOfObjectsHandedOverWholeAreEnteredOnceAtEveryCut)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        // "text 0" is new here as a value and comes back as the name of the next object, so it
        // must have been entered by then.
        enc.object(".value", {"name", "value"}).string("name " + n).string("text " + n);
        enc.object(".span", {"name", "delta", "span"}).string("text " + n).integer(i).integer(1);
        // The second member repeats a string that the first has only just introduced, so the
        // reference has to be found before the object is finished.
        enc.object(".value", {"name", "value"}).string("same " + n).string("same " + n);
        // A new string is followed by a member that is not a scalar, so the reader meets the
        // string and then has to go on member by member. Entering it twice would shift the indices
        // of the strings after it.
        enc.object(".value", {"name", "value"}).string("before rect " + n).object(".rect", {"xmin"}).integer(i);
        enc.object(".value", {"name", "value"}).string("before undefined " + n).undefined();
        enc.object(".rect", {"a", "b", "c", "d"}).string("a" + n).string("b" + n).string("a" + n).integer(i);
        // Refers back to two strings from earlier in the round; if one had been entered twice or
        // not at all, a wrong text would appear here.
        enc.object(".value", {"name", "value"}).string("name " + n).string("before rect " + n);
    }
    const std::vector<uint8_t> stream = enc.take();
    feed(stream);
    const Log memberByMember = log;
    for (size_t cut = 0; cut <= stream.size(); ++cut)
        ASSERT_EQ(callsWhenCut<TelemetryStreamReader>(stream, cut), memberByMember) << "cut at " << cut;
}

// A new string above the length bound inside an object of scalars ends the stream as it does
// member by member, after the same calls.
template <typename Reader>
std::pair<Log, std::string> outcomeWithShortStrings(const std::vector<uint8_t>& stream)
{
    // Each run has its own pool, log and dispatcher, so the two readers start from the same state.
    StringPool pool;
    Log log;
    TelemetryNOLTParserTarget dispatcher(pool, nullptr);
    dispatcher.targetMap().registerTarget(std::make_unique<RecordingTarget>(pool, ".value", log));
    NoltReaderLimits limits;
    // The class and member names, the longest being ".value" with 6 bytes, fit within 8, so the
    // limit is reached only by the long text.
    limits.maxStringLength = 8;
    Reader reader(dispatcher, limits);
    try {
        reader.feed(stream.data(), stream.size());
    } catch (const UnparsableTelemetryData& error) {
        // The log is copied before the dispatcher is destroyed, so the target's "destroyed" entry
        // is not part of the outcome.
        return {log, error.what()};
    }
    return {log, "accepted"};
}

TEST(Dispatcher, NewStringAboveTheBoundInAnObjectOfScalarsEndsTheStreamAsMemberByMember)
{
    NoltStreamEncoder enc;
    // Makes the trait and the string "v" known, so the next object could be handed over whole if
    // its second string were not 17 bytes long.
    enc.object(".value", {"name", "value"}).string("v").integer(1);
    enc.object(".value", {"name", "value"}).string("v").string("longer than eight");
    const std::vector<uint8_t> stream = enc.take();
    const std::pair<Log, std::string> memberByMember = outcomeWithShortStrings<NoltStreamReader>(stream);
    // Compares the calls made before the failure as well as the text of the error.
    EXPECT_EQ(outcomeWithShortStrings<TelemetryStreamReader>(stream), memberByMember);
    EXPECT_THAT(memberByMember.second, HasSubstr("string of 17 bytes, above the limit of 8"));
}

TEST(Dispatcher, StreamEndingInsideObjectsAndFailedCommitsLeakNothing)
{
    StringPool pool;
    Log log;
    NoltStreamEncoder enc;
    enc.object(".value", {"value"}).object("A", {"b"}).object("B", {"c"}).integer(1);
    const std::vector<uint8_t> stream = enc.take();
    {
        TelemetryNOLTParserTarget dispatcher(pool, nullptr);
        NoltStreamReader reader(dispatcher);
        // Holding back the last byte leaves all three nested objects open when the reader and the
        // dispatcher are destroyed. No class is registered here, so their targets are temporaries
        // that the dispatcher has to free.
        reader.feed(stream.data(), stream.size() - 1);
    }
    {
        TelemetryNOLTParserTarget dispatcher(pool, nullptr);
        auto target = std::make_unique<RecordingTarget>(pool, ".value", log);
        target->throwOnCommit = true;
        dispatcher.targetMap().registerTarget(std::move(target));
        NoltStreamReader reader(dispatcher);
        // The exception passes through the reader while the committed object still holds its child
        // A, which in turn holds B.
        EXPECT_THROW(reader.feed(stream.data(), stream.size()), UnparsableTelemetryData);
    }
    // The dispatcher is gone by now, and the last entry shows that it destroyed the target whose
    // commit had failed.
    EXPECT_EQ(log.back(), ".value destroyed");
}

TEST(Dispatcher, FailedCommitOfAnObjectHandedOverWholeReleasesItsTarget)
{
    StringPool pool;
    Log log;
    NoltStreamEncoder enc;
    // The nested .value is not committed and so does not throw, but it makes the trait known. The
    // top-level .value after it can then be handed over whole, and its commit is the one that
    // fails.
    enc.object("unregistered", {"a"}).object(".value", {"value"}).integer(1);
    enc.object(".value", {"value"}).integer(2);
    const std::vector<uint8_t> stream = enc.take();
    TelemetryNOLTParserTarget dispatcher(pool, nullptr);
    auto target = std::make_unique<RecordingTarget>(pool, ".value", log);
    RecordingTarget* value = target.get();
    dispatcher.targetMap().registerTarget(std::move(target));
    value->throwOnCommit = true;
    TelemetryStreamReader reader(dispatcher);
    EXPECT_THROW(reader.feed(stream.data(), stream.size()), UnparsableTelemetryData);
    EXPECT_THAT(log, ElementsAre(".value begin", ".value value=1", ".value begin", ".value value=2", ".value commit"));
    // The target must be freed although the commit threw; otherwise it would count as busy for
    // later objects of its class.
    EXPECT_FALSE(value->isInUse());
}

TEST(Dispatcher, RegisteringAClassAgainReplacesItsTarget)
{
    StringPool pool;
    Log log;
    TelemetryNOLTParserTarget dispatcher(pool, nullptr);
    dispatcher.targetMap().registerTarget(std::make_unique<RecordingTarget>(pool, ".time", log));
    auto second = std::make_unique<RecordingTarget>(pool, ".time", log);
    const IObjectTarget* kept = second.get();
    dispatcher.targetMap().registerTarget(std::move(second));
    // The first target is destroyed as soon as the second takes its place, so a plain pointer to
    // it ends there.
    EXPECT_THAT(log, ElementsAre(".time destroyed"));
    EXPECT_EQ(dispatcher.targetMap().find(dispatcher.targetMap().nameId(".time")), kept);
    // Registration also ties the target to the dispatcher that owns the map.
    EXPECT_EQ(kept->owner(), &dispatcher);
}

}
}
