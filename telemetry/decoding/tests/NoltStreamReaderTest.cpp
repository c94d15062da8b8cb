// NoltStreamReaderTest.cpp: decoding, the restart rule across cuts, carry growth and malformed streams.
#include "telemetry/decoding/NoltStreamReader.h"

#include "telemetry/capture/tests/support/KvlFiles.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"
#include "telemetry/decoding/tests/support/RecordingNoltSink.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace telemetry {
namespace {

using testing::NoltStreamEncoder;
using testing::RecordingNoltSink;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks the stream reader by comparing the event strings and byte totals it gives with expected
// ones. A test builds bytes with the encoder or by hand, feeds them to a fresh reader in one or
// more pieces, and then looks at the log of a recording sink. Many tests use the reader as its own
// reference: the stream decoded in one piece gives the expected events, and cuts, random pieces
// and pauses have to reproduce them. Random pieces come from fixed seeds, so a failure can be
// repeated. Other tests watch how the carried tail grows, how often a value is read again, and
// which errors malformed or oversized input raises.
struct Decoded {
    std::vector<std::string> events;
    // Holds the last total the reader returned. The reader counts over its whole life, so this is
    // an offset into the stream, not the size of the last piece.
    uint64_t consumed = 0;
};

// Whether the stream is finished after its last piece, as a file's end or a closed connection does.
enum class Ending { open, finished };

// Feeds each piece from a buffer of its own that dies right after the call.
Decoded decodeInPieces(const std::vector<uint8_t>& stream, const std::vector<size_t>& pieceSizes,
    const NoltReaderLimits& limits = {}, Ending ending = Ending::open)
{
    // The sink is declared before the reader that delivers into it, so it is destroyed after the
    // reader.
    RecordingNoltSink sink;
    NoltStreamReader reader(sink, limits);
    Decoded decoded;
    size_t at = 0;
    // The sizes may add up to less than the stream, which leaves it cut short, but not to more,
    // because the copy below would then run past the end. A size of 0 is allowed and feeds an
    // empty block.
    for (size_t size : pieceSizes) {
        // The copy has exactly the size of the piece and is freed before the next one is made. A
        // reader that kept a pointer into an earlier piece, instead of carrying the bytes, would
        // read freed memory here.
        const std::vector<uint8_t> piece(stream.begin() + at, stream.begin() + at + size);
        decoded.consumed = reader.feed(piece.data(), piece.size());
        at += size;
    }
    // An open stream leaves an incomplete value in the carried tail and out of the total.
    // Finishing makes the reader go through that tail once more, so its return value replaces the
    // one from the last feed.
    if (ending == Ending::finished)
        decoded.consumed = reader.finish();
    decoded.events = std::move(sink.events);
    return decoded;
}

Decoded decodeAndFinish(const std::vector<uint8_t>& stream, const std::vector<size_t>& pieceSizes)
{
    return decodeInPieces(stream, pieceSizes, {}, Ending::finished);
}

Decoded decodeWhole(const std::vector<uint8_t>& stream) { return decodeInPieces(stream, {stream.size()}); }

// One piece per byte, so the reader is interrupted inside each length, name and number that is
// longer than one byte.
std::vector<size_t> bytewise(size_t length) { return std::vector<size_t>(length, 1); }

// Splits a length into pieces of 0 to largest bytes that add up to it exactly. The same seed gives
// the same split. The largest size must be at least 1, or a nonzero length would never shrink.
std::vector<size_t> randomPieces(size_t length, unsigned seed, size_t largest)
{
    std::mt19937 random(seed);
    std::vector<size_t> sizes;
    while (length != 0) {
        // The draw starts at 0, so empty blocks turn up between the others. The minimum trims the
        // last piece: with 50 bytes left and a draw of 700, the piece is 50.
        const size_t size = std::min(length, std::uniform_int_distribution<size_t>(0, largest)(random));
        sizes.push_back(size);
        length -= size;
    }
    return sizes;
}

// Gives 3, 10, 17 and so on, modulo 256. Because 7 is odd, the sequence repeats only after 256
// bytes, so a run copied from a slightly wrong offset shows up as different values.
std::vector<uint8_t> pattern(size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// Every kind of value, references to strings and traits, nesting, dynamic members, and strings and
// byte arrays longer than the reader's initial buffers.
std::vector<uint8_t> richStream()
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    enc.object(".span", {"name", "delta", "span"}).string("render.frame").integer(5).number(1.5);
    enc.object(".span", {"name", "delta", "span"}).string("render.frame").integer(-1).integer(kU29Max);
    enc.object(".value", {"name", "value"}).string("stack").uintVector({1, 2, 0xffffffffu}, true);
    enc.object(".value", {"name", "value"}).string("ticks").doubleVector({0.5, -2.25});
    enc.object(".value", {"name", "value"}).string("bytes").byteArray({0, 1, 255});
    enc.object(".value", {"name", "value"}).string("sample");
    // This object is the value of the .value object opened on the line before, so the two lines
    // form one nested message.
    enc.object("Sampler_sample", {"time", "callstack"}).integer(kU29Min).intVector({-1, 3});
    enc.object("dyn", {"fixed"}, true).null().member("x").boolean(true).member("y").string("");
    enc.member("z").object(".rect", {"xmin"}).number(-0.0).endDynamic();
    enc.object("dyn2", {"fixed"}, true).undefined().member("x").boolean(false).endDynamic();
    // The reader takes these markers as whole values of one byte, so nothing is written after
    // them.
    enc.marker(NoltMarker::date).marker(NoltMarker::array).marker(NoltMarker::xml);
    enc.object(".value", {"name", "value"}).string(std::string(3000, 'n')).byteArray(pattern(2500));
    // The object is number 0 of its message and the first byte array number 1. The second member
    // is written as 1 << 1, a reference to number 1, so the 2400 bytes are delivered twice but
    // stored once.
    enc.object("twice", {"first", "again"}).byteArray(pattern(2400)).marker(NoltMarker::byteArray).u29(1 << 1);
    enc.object(".value", {"name", "value"}).string(std::string(3000, 'n')).string(std::string(1200, 's'));
    enc.object(".value", {"name", "value"}).string("reference").marker(NoltMarker::object).u29(4);
    return enc.take();
}

TEST(NoltStreamReader, DecodesEveryKindOfValueIntoEvents)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    enc.object(".value", {"name", "value"}).string("v").number(2.5);
    enc.object("dyn", {}, true).member("a").uintVector({7}).member("b").doubleVector({1}).endDynamic();
    enc.object("dyn2", {}, true).member("a").byteArray({9, 8}).endDynamic();
    // The date marker has no payload here: the null right after it has to come out as a value of
    // its own, and the date is reported as 0.
    enc.marker(NoltMarker::date).null().boolean(false).integer(-4);

    const Decoded decoded = decodeWhole(enc.bytes());
    EXPECT_THAT(decoded.events,
        ElementsAre("begin .value", "field 'name'", "string '.tlm.version'", "field 'value'", "int 3", "end",
            "begin .value", "field 'name'", "string 'v'", "field 'value'", "double 2.5", "end",
            "begin dyn", "field 'a'", "uints[1] 7", "field 'b'", "doubles[1] 1", "end",
            "begin dyn2", "field 'a'", "bytes[2] 9 8", "end",
            "date 0", "null", "false", "int -4"));
    EXPECT_EQ(decoded.consumed, enc.size());
}

TEST(NoltStreamReader, EncoderStartsEveryStreamWithTheSignature)
{
    NoltStreamEncoder enc;
    // The version object has to come first, since the signature is made of its opening bytes. The
    // encoder adds no header by itself, which is why other tests can count the bytes of bare
    // integers from 0.
    enc.versionObject(3);
    const std::vector<uint8_t> head(enc.bytes().begin(), enc.bytes().begin() + 8);
    EXPECT_EQ(head, testing::kStreamSignature);
}

// Two pieces cut anywhere, single bytes and random pieces give the events of the whole stream.
void expectAnyCutGivesTheWhole(const std::vector<uint8_t>& stream, const Decoded& whole)
{
    // Both ends are included, so the first or the second piece is empty once. Each cut decodes the
    // full stream again, which makes the cost grow with the square of its length.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        const Decoded two = decodeInPieces(stream, {cut, stream.size() - cut});
        // An assertion that fails here leaves only this helper, not the test that called it, so
        // the first bad cut is reported without thousands of others after it.
        ASSERT_EQ(two.events, whole.events) << "cut at " << cut;
        ASSERT_EQ(two.consumed, stream.size()) << "cut at " << cut;
    }
    EXPECT_EQ(decodeInPieces(stream, bytewise(stream.size())).events, whole.events);
    for (unsigned seed = 1; seed <= 20; ++seed)
        EXPECT_EQ(decodeInPieces(stream, randomPieces(stream.size(), seed, 700)).events, whole.events)
            << "seed " << seed;
}

// Three pieces cut anywhere (the first cut halfway to the second) and random pieces, each stream then finished: a
// value that ran short twice is read again only at the end, with whatever follows it in the carried tail.
void expectAnyCutAndFinishGivesTheWhole(const std::vector<uint8_t>& stream, const Decoded& whole)
{
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        // The three sizes add up to the stream: a cut at 5 gives pieces of 2, 3 and the rest. For
        // small cuts, a long value at the front is therefore interrupted twice.
        const Decoded three = decodeAndFinish(stream, {cut / 2, cut - cut / 2, stream.size() - cut});
        ASSERT_EQ(three.events, whole.events) << "cuts at " << cut / 2 << " and " << cut;
        ASSERT_EQ(three.consumed, stream.size()) << "cuts at " << cut / 2 << " and " << cut;
    }
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const Decoded random = decodeAndFinish(stream, randomPieces(stream.size(), seed, 700));
        EXPECT_EQ(random.events, whole.events) << "seed " << seed;
        EXPECT_EQ(random.consumed, stream.size()) << "seed " << seed;
    }
}

TEST(NoltStreamReader, AnyCutGivesTheEventsOfTheWholeStream)
{
    const std::vector<uint8_t> stream = richStream();
    const Decoded whole = decodeWhole(stream);
    // Guards the reference itself: if the uncut decode stopped early, the comparisons below would
    // only show that the cuts stop early too.
    ASSERT_EQ(whole.consumed, stream.size());
    expectAnyCutGivesTheWhole(stream, whole);
    expectAnyCutAndFinishGivesTheWhole(stream, whole);
}

TEST(NoltStreamReader, StreamEndingInsideAValueDeliversAPrefixAndCountsOnlyWholeValues)
{
    const std::vector<uint8_t> stream = richStream();
    const Decoded whole = decodeWhole(stream);
    uint64_t previous = 0;
    // Each length gets a fresh reader, so the results are independent and can be compared from one
    // length to the next.
    for (size_t end = 0; end <= stream.size(); ++end) {
        const Decoded part = decodeInPieces(stream, {end});
        // The size check has to precede std::equal, which walks the longer list without knowing
        // where it ends.
        ASSERT_LE(part.events.size(), whole.events.size());
        ASSERT_TRUE(std::equal(part.events.begin(), part.events.end(), whole.events.begin())) << "end " << end;
        ASSERT_LE(part.consumed, end);
        // One more byte can complete a value but cannot undo one, so the total may stay or rise as
        // the end moves on, and it stays at or below the bytes given.
        ASSERT_GE(part.consumed, previous);
        previous = part.consumed;
    }
}

TEST(NoltStreamReader, EmptyBlockReturnsThePreviousTotal)
{
    NoltStreamEncoder enc;
    // The integer 1 takes 2 bytes, a marker and one digit. 300 is 2 * 128 + 44 and needs two
    // digits, so it takes 3 bytes and the stream has 5.
    enc.integer(1).integer(300);
    RecordingNoltSink sink;
    NoltStreamReader reader(sink);
    // Three bytes hold the first integer and the marker of the second, so the total is 2. It stays
    // at 2 while the second integer is incomplete and jumps to 5 with its last byte.
    EXPECT_EQ(reader.feed(enc.bytes().data(), 3), 2u);
    EXPECT_EQ(reader.feed(nullptr, 0), 2u);
    EXPECT_EQ(reader.feed(enc.bytes().data() + 3, 1), 2u);
    EXPECT_EQ(reader.feed(enc.bytes().data() + 4, 1), 5u);
    EXPECT_EQ(reader.feed(nullptr, 0), 5u);
    EXPECT_THAT(sink.events, ElementsAre("int 1", "int 300"));
}

// The writer numbers a message's objects, byte arrays and vectors in the order it begins them and
// writes a repeated one as a reference to its number; the numbering restarts with each message.
TEST(NoltStreamReader, AReferenceDeliversTheByteArrayOrVectorOfItsMessageAgain)
{
    // The low bit of the number after the marker tells the two forms apart. Reference 3 is written
    // as 6 with the bit clear, while a run of 3 bytes written in place has the length 7 with the
    // bit set.
    const auto ref = [](NoltStreamEncoder& enc, NoltMarker kind, int32_t index) -> NoltStreamEncoder& {
        return enc.marker(kind).u29(index << 1);
    };
    NoltStreamEncoder enc;
    enc.object("call", {"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    // Numbers within this message: call is 0, the three bytes 1, inner 2, its single byte 3, the
    // uint vector 4 and the double vector 5. Strings do not take part in this count.
    enc.byteArray({3, 4, 5}).object("inner", {"x"}).byteArray({6}).uintVector({7, 8}, true).doubleVector({0.5});
    ref(enc, NoltMarker::byteArray, 1);
    ref(enc, NoltMarker::byteArray, 3);
    ref(enc, NoltMarker::uintVector, 4);
    ref(enc, NoltMarker::doubleVector, 5);
    // Number 4 is a uint vector, but the marker asks for an int vector. The kinds differ, so field
    // 'i' gets no event and decoding goes on.
    ref(enc, NoltMarker::intVector, 4);
    enc.object("next", {"earlier", "object"});
    // The count started again with this message, where only number 0 exists, the object itself.
    // Reference 1 has no target and reference 0 is not a byte array, so both fields stay without a
    // value event. The string after them shows that the reader is still in step.
    ref(enc, NoltMarker::byteArray, 1);
    ref(enc, NoltMarker::byteArray, 0);
    enc.string("inner");

    const Decoded whole = decodeWhole(enc.bytes());
    expectAnyCutGivesTheWhole(enc.bytes(), whole);
    expectAnyCutAndFinishGivesTheWhole(enc.bytes(), whole);
    EXPECT_THAT(whole.events,
        ElementsAre("begin call", "field 'a'", "bytes[3] 3 4 5", "field 'b'", "begin inner", "field 'x'", "bytes[1] 6",
            "end", "field 'c'", "uints[2 fixed] 7 8", "field 'd'", "doubles[1] 0.5", "field 'e'", "bytes[3] 3 4 5",
            "field 'f'", "bytes[1] 6", "field 'g'", "uints[2 fixed] 7 8", "field 'h'", "doubles[1] 0.5", "field 'i'",
            "end", "begin next", "field 'earlier'", "field 'object'", "end", "string 'inner'"));
}

// A value of two runs, longer than a short tail, followed by a message that refers to its own byte array or vector:
// {x: run, y: reference to x}, numbered the value 0, the object 1, x 2.
TEST(NoltStreamReader, AFinishedStreamDeliversAReferenceAfterALongValueOnce)
{
    struct Case {
        const char* what;
        std::function<void(NoltStreamEncoder&)> run;
        NoltMarker marker;
        std::string delivered;
    };
    const std::vector<Case> cases{
        {"byte array", [](NoltStreamEncoder& enc) { enc.byteArray({1, 2, 3}); }, NoltMarker::byteArray,
            "bytes[3] 1 2 3"},
        {"vector", [](NoltStreamEncoder& enc) { enc.uintVector({1, 2, 3}, true); }, NoltMarker::uintVector,
            "uints[3 fixed] 1 2 3"},
    };
    for (const Case& c : cases) {
        NoltStreamEncoder enc;
        enc.versionObject(3);
        enc.object(".value", {"name", "value"}).string("long");
        enc.object("pair", {"a", "b"}).byteArray(pattern(3000)).byteArray(pattern(3000));
        enc.object(".value", {"name", "value"}).string("refers");
        enc.object("xy", {"x", "y"});
        c.run(enc);
        // Writes 4, a reference to number 2. A reader that lost count while going over the carried
        // tail again would deliver another value or none for 'y'.
        enc.marker(c.marker).u29(2 << 1);
        const std::vector<uint8_t> stream = enc.take();

        const Decoded whole = decodeAndFinish(stream, {stream.size()});
        ASSERT_EQ(whole.consumed, stream.size()) << c.what;
        // Makes sure that end() - 6 below stays inside the list.
        ASSERT_GE(whole.events.size(), 6u) << c.what;
        EXPECT_EQ(std::vector<std::string>(whole.events.end() - 6, whole.events.end()),
            (std::vector<std::string>{"field 'x'", c.delivered, "field 'y'", c.delivered, "end", "end"}))
            << c.what;
        // The helper knows nothing about the case, so the trace adds its name to failures reported
        // from inside it.
        SCOPED_TRACE(c.what);
        expectAnyCutAndFinishGivesTheWhole(stream, whole);
    }
}

struct SingleValueCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> events;
};

TEST(NoltStreamReader, SingleValuesConsumeWhatTheirMarkerSays)
{
    const auto bytes = [](auto build) {
        NoltStreamEncoder enc;
        build(enc);
        return enc.take();
    };
    // Where a case has bytes after the value, they decode as a value of their own, which shows
    // where the first one ended: {7, 4, 1} is a one-byte xml document followed by the integer 1.
    // References with no target are consumed without an event. The bytes 0xc0 0x80 0x80 0x00 give
    // 0x40 << 22, which is 2^28, and as a signed number of 29 bits that is -2^28. The element -2
    // of an int vector is reported as 2^32 - 2. A string length of -1 counts as empty.
    const SingleValueCase cases[] = {
        {"undefined", {0}, {}},
        {"xml document", {7, 4, 1}, {"int 1"}},
        {"date", {8, 4, 2}, {"date 0", "int 2"}},
        {"array", {9, 1}, {"null"}},
        {"xml", {11, 2}, {"false"}},
        {"object vector", {16, 3}, {"true"}},
        {"dictionary", {17}, {}},
        {"unknown marker", {200, 1}, {"null"}},
        {"object reference", {10, 2, 1}, {"null"}},
        {"byte array reference", {12, 0, 1}, {"null"}},
        {"int vector reference", {13, 2, 1}, {"null"}},
        {"uint vector reference", {14, 4, 1}, {"null"}},
        {"double vector reference", {15, 6, 1}, {"null"}},
        {"largest integer", bytes([](auto& e) { e.integer(kU29Max); }), {"int 268435455"}},
        {"pattern 2^28", bytes([](auto& e) { e.marker(NoltMarker::integer).raw({0xc0, 0x80, 0x80, 0x00}); }),
            {"int -268435456"}},
        {"two-byte integer", bytes([](auto& e) { e.integer(200); }), {"int 200"}},
        {"three-byte integer", bytes([](auto& e) { e.integer(20000); }), {"int 20000"}},
        {"signed vector as unsigned", bytes([](auto& e) { e.intVector({-2}); }), {"uints[1] 4294967294"}},
        {"empty byte array", {12, 1}, {"bytes[0]"}},
        {"empty string", {6, 1}, {"string ''"}},
        {"negative string length", bytes([](auto& e) { e.marker(NoltMarker::string).u29(-1); }), {"string ''"}},
    };
    for (const SingleValueCase& c : cases) {
        const Decoded decoded = decodeWhole(c.bytes);
        EXPECT_EQ(decoded.events, c.events) << c.what;
        EXPECT_EQ(decoded.consumed, c.bytes.size()) << c.what;
    }
}

TEST(NoltStreamReader, EmptyStringIsNeitherInternedNorEntered)
{
    NoltStreamEncoder enc(false);
    // The last string is reference 0. It has to give 'first', because the empty string before it
    // took no number in the table.
    enc.string("").string("first").marker(NoltMarker::string).u29(0);
    RecordingNoltSink sink;
    NoltStreamReader reader(sink);
    reader.feed(enc.bytes().data(), enc.size());
    EXPECT_THAT(sink.events, ElementsAre("string ''", "string 'first'", "string 'first'"));
    EXPECT_EQ(sink.nameRequests.count(""), 0u);
}

TEST(NoltStreamReader, RestartedStringIsInternedAgainButEnteredOnce)
{
    NoltStreamEncoder enc;
    enc.object("c", {"a", "b"}).string("fresh");
    // The cut falls between the members 'a' and 'b', so the object has already passed the string
    // 'fresh' when the piece ends.
    const size_t cut = enc.size();
    enc.integer(1).string("fresh").object("c", {"a", "b"}).null().null();
    const std::vector<uint8_t> stream = enc.take();

    RecordingNoltSink sink;
    NoltStreamReader reader(sink);
    reader.feed(stream.data(), cut);
    EXPECT_EQ(reader.feed(stream.data() + cut, stream.size() - cut), stream.size());
    // Two requests: one from the interrupted read and one from the read that starts over. The
    // later string and object refer back to the tables, so they ask for no name again. The
    // interrupted object still appears once in the events.
    EXPECT_EQ(sink.nameRequests["fresh"], 2);
    EXPECT_EQ(sink.nameRequests["c"], 2);
    EXPECT_THAT(sink.events, ElementsAre("begin c", "field 'a'", "string 'fresh'", "field 'b'", "int 1", "end",
        "string 'fresh'", "begin c", "field 'a'", "null", "field 'b'", "null", "end"));
}

TEST(NoltStreamReader, TraitReferenceReadsOnlySealedMembersOfADynamicClass)
{
    NoltStreamEncoder enc;
    enc.object("d", {"s"}, true).integer(1).member("extra").integer(2).endDynamic();
    // The second object refers to the traits of the first and is written without extra members or
    // an end mark. If the reader looked for dynamic members here, it would take the integer 4 that
    // follows for a name.
    enc.object("d", {"s"}, true).integer(3);
    enc.integer(4);
    const Decoded decoded = decodeWhole(enc.bytes());
    EXPECT_THAT(decoded.events, ElementsAre("begin d", "field 's'", "int 1", "field 'extra'", "int 2", "end",
        "begin d", "field 's'", "int 3", "end", "int 4"));
}

TEST(NoltStreamReader, ExternalizableObjectHasNoMembers)
{
    NoltStreamEncoder enc;
    // The header is 39: bits 1 and 2 say that object and traits are written in place, bit 4 that
    // the class is externalizable, and the rest is a member count of 2. No member names follow the
    // class name, so the count has to be ignored, and the integer 5 is a separate value.
    enc.marker(NoltMarker::object).u29((2 << 4) | 7).stringBody("ext").integer(5);
    EXPECT_THAT(decodeWhole(enc.bytes()).events, ElementsAre("begin ext", "end", "int 5"));
}

TEST(NoltStreamReader, DynamicObjectEndsAfter512Members)
{
    NoltStreamEncoder enc;
    enc.object("many", {}, true);
    for (int i = 0; i < 600; ++i)
        enc.member("m" + std::to_string(i)).integer(i);
    enc.endDynamic();
    const Decoded decoded = decodeWhole(enc.bytes());
    // Only a lower bound, because the 88 members past the limit are then decoded as top-level
    // values, with whatever events their bytes happen to give.
    ASSERT_GE(decoded.events.size(), 2u + 2 * 512);
    // Event 0 is the begin, and member i takes events 1 + 2i and 2 + 2i. The last accepted member,
    // 511, is at 1023 and 1024, so the end has to be at 1025.
    EXPECT_EQ(decoded.events[1 + 2 * 511], "field 'm511'");
    EXPECT_EQ(decoded.events[2 + 2 * 511], "int 511");
    EXPECT_EQ(decoded.events[1 + 2 * 512], "end");
}

TEST(NoltStreamReader, CarryGrowsByStepsThenToTheTail)
{
    const auto tailOf = [](size_t length) {
        NoltStreamEncoder enc;
        enc.byteArray(pattern(100000));
        std::vector<uint8_t> bytes = enc.take();
        // The length in front still announces 100000 bytes, so the value is incomplete at each
        // tested size. That keeps the total at 0 and makes the whole input the carried tail.
        bytes.resize(length);
        return bytes;
    };
    struct Case {
        size_t tail;
        size_t capacity;
    };
    // A tail of 900 fits into 1000. One of 5000 does not, and the next step, 10000 higher, gives
    // 11000, which a tail of 11000 fills exactly. For 30000 that step is too small, so the
    // capacity becomes the tail's own length.
    for (const Case c : {Case{900, 1000}, Case{5000, 11000}, Case{11000, 11000}, Case{30000, 30000}}) {
        RecordingNoltSink sink;
        NoltStreamReader reader(sink);
        const std::vector<uint8_t> bytes = tailOf(c.tail);
        EXPECT_EQ(reader.feed(bytes.data(), bytes.size()), 0u);
        EXPECT_EQ(reader.carriedLength(), c.tail);
        EXPECT_EQ(reader.carryCapacity(), c.capacity) << "tail " << c.tail;
    }
}

TEST(NoltStreamReader, LargeValueInPiecesGrowsTheCarryGeometrically)
{
    NoltStreamEncoder enc;
    enc.byteArray(pattern(5000000));
    const std::vector<uint8_t> stream = enc.take();

    RecordingNoltSink sink;
    NoltStreamReader reader(sink);
    size_t growths = 0;
    size_t capacity = reader.carryCapacity();
    for (size_t at = 0; at < stream.size(); at += 50000) {
        const size_t size = std::min<size_t>(50000, stream.size() - at);
        reader.feed(stream.data() + at, size);
        // The comparison adds 0 or 1. There are about 100 pieces, so growing by just enough for
        // each would exceed the 10 growths allowed below, while growing in proportion to the size
        // stays under them.
        growths += reader.carryCapacity() != capacity;
        capacity = reader.carryCapacity();
    }
    EXPECT_LE(growths, 10u);
    // Bounds the other side: growing in large steps must not reserve twice the stream.
    EXPECT_LT(capacity, 2 * stream.size());
    EXPECT_EQ(sink.events, decodeWhole(stream).events);
}

// An object of many small members arriving in small pieces: each piece must not read the value
// again from its start, so every member name is interned a few times at most, not once per piece.
TEST(NoltStreamReader, AValueInSmallPiecesIsReadAgainOnlyAsItsBytesDouble)
{
    std::vector<std::string> members;
    for (int i = 0; i < 20000; ++i)
        members.push_back("m" + std::to_string(i));
    NoltStreamEncoder enc;
    enc.object("many", members);
    for (size_t i = 0; i < members.size(); ++i)
        enc.integer(int32_t(i));
    const std::vector<uint8_t> stream = enc.take();

    RecordingNoltSink sink;
    NoltStreamReader reader(sink);
    for (size_t at = 0; at < stream.size(); at += 1000)
        reader.feed(stream.data() + at, std::min<size_t>(1000, stream.size() - at));
    EXPECT_EQ(reader.finish(), stream.size());
    size_t interned = 0;
    for (const auto& [name, count] : sink.nameRequests)
        interned += size_t(count);
    // The names alone take more than 100 pieces of 1000 bytes. Starting over at each piece would
    // ask for the early names over a hundred times, while the bound allows four requests per
    // member on average.
    EXPECT_LE(interned, 4 * members.size());
    // One begin, one end, and a field and an integer for each of the 20000 members.
    EXPECT_EQ(sink.events.size(), 2 + 2 * members.size());
}

// Pieces as runtimes write them: of a few bytes, of 4 KiB, of any size up to that, and longer.
std::vector<size_t> runtimePieces(size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    const auto within = [&random](size_t least, size_t most) {
        return std::uniform_int_distribution<size_t>(least, most)(random);
    };
    std::vector<size_t> sizes;
    while (length != 0) {
        const size_t kind = within(0, 3);
        // The four kinds are 1 to 16 bytes, exactly 4096, 1 to 4096, and 4096 to 20000. None can
        // be 0, so each round shortens the remaining length and the loop ends.
        const size_t size = kind == 0 ? within(1, 16) : kind == 1 ? 4096 : kind == 2 ? within(1, 4096)
                                                                                     : within(4096, 20000);
        sizes.push_back(std::min(length, size));
        length -= sizes.back();
    }
    return sizes;
}

// A pause may follow any piece, and nothing more may come for a long time: after each piece the reader has consumed
// what a fresh reader consumes of the bytes received so far fed whole, and delivered the events of those values, so
// that a live session shows every whole value that has arrived. Each value is read a bounded number of times.
TEST(NoltStreamReader, AfterEachPieceEveryWholeValueReceivedIsDelivered)
{
    std::vector<std::string> members;
    for (int i = 0; i < 3000; ++i)
        members.push_back("m" + std::to_string(i));
    NoltStreamEncoder many;
    many.versionObject(3).object("many", members);
    for (size_t i = 0; i < members.size(); ++i)
        many.integer(int32_t(i));
    // A short value after the long one, which shows whether the reader goes on at the right byte
    // once the long value is done.
    many.integer(-1);
    // Traits defined and referred to after long runs, a reference to the value's first byte array, a dynamic object
    // that ends at its most members, an externalizable one.
    NoltStreamEncoder traits;
    traits.versionObject(3).object("outer", {"first", "second", "dynamic", "external"});
    traits.object("inner", {"x", "y"}).byteArray(pattern(5000)).doubleVector({0.5, 1.5});
    traits.object("inner", {"x", "y"}).uintVector(std::vector<uint32_t>(1500, 7)).object("inner", {"x", "y"});
    // Written as 4, a reference to number 2: outer is 0, the first inner is 1 and its byte array
    // is 2.
    traits.string("deep").marker(NoltMarker::byteArray).u29(2 << 1);
    traits.object("dyn", {}, true);
    // Exactly 512 members and no end mark, since the object closes by itself at that count. Three
    // names take turns, so most members refer to a string already in the table.
    for (int i = 0; i < 512; ++i)
        traits.member("d" + std::to_string(i % 3)).integer(i);
    traits.marker(NoltMarker::object).u29((2 << 4) | 7).stringBody("ext");
    traits.integer(1);
    testing::KvlOptions references;
    references.frames = 20;
    references.longValueWithReferences = true;
    const struct {
        const char* what;
        std::vector<uint8_t> stream;
    } cases[] = {
        {"a program upload among frames", testing::programUploadStream()},
        {"long values and references to their byte arrays and vectors", testing::makeKvl(references)},
        {"every kind of value", richStream()},
        {"an object of many members", many.take()},
        {"traits and dynamic members within one long value", traits.take()},
    };
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            RecordingNoltSink sink;
            NoltStreamReader reader(sink);
            size_t received = 0;
            for (const size_t size : runtimePieces(c.stream.size(), seed)) {
                const std::vector<uint8_t> piece(c.stream.begin() + received, c.stream.begin() + received + size);
                const uint64_t consumed = reader.feed(piece.data(), piece.size());
                received += size;
                // The expected total comes from a fresh reader that gets the same bytes at once,
                // so it changes with each piece and needs no table of value boundaries.
                const uint64_t whole = decodeWhole({c.stream.begin(), c.stream.begin() + received}).consumed;
                ASSERT_EQ(consumed, whole) << c.what << ", seed " << seed << ", " << received << " bytes";
                // The events of a value still arriving may differ: it is read again only once whole.
                const std::vector<std::string> wholeValues =
                    decodeWhole({c.stream.begin(), c.stream.begin() + ptrdiff_t(whole)}).events;
                ASSERT_GE(sink.events.size(), wholeValues.size()) << c.what << ", seed " << seed << ", " << received;
                ASSERT_TRUE(std::equal(wholeValues.begin(), wholeValues.end(), sink.events.begin()))
                    << c.what << ", seed " << seed << ", " << received << " bytes";
            }
            // Read as it begins, through the view again when it refers to its own byte array or vector, then whole.
            for (const auto& [name, reads] : sink.nameRequests)
                ASSERT_LE(reads, 3) << c.what << ", seed " << seed << ": \"" << name << "\" read again and again";
        }
    }
}

struct MalformedCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
};

// These cases have to fail on the header, because the bytes it announces are not there. A string
// header of 268435455 has its low bit set and means 134217727 bytes in place, and -5 is a vector
// length of -3. An object header of (70000 << 4) | 3 announces 70000 member names.
std::vector<MalformedCase> malformedCases()
{
    const auto bytes = [](auto build) {
        NoltStreamEncoder enc;
        build(enc);
        return enc.take();
    };
    std::vector<uint8_t> deep;
    {
        NoltStreamEncoder enc;
        // Each object is the only member of the one before it, so 100 objects make 100 levels,
        // well past the 64 in the message.
        for (int i = 0; i < 100; ++i)
            enc.object("n", {"child"});
        enc.null();
        deep = enc.take();
    }
    // Numbers in the tables start at 0, so reference 1 is already too far when there is one string
    // or one class. An object header of 5 has bit 1 set and bit 2 clear, which means traits by
    // reference, and 5 >> 2 is 1. For -3 the same bits give reference -1.
    return {
        {"string reference", bytes([](auto& e) { e.string("a").marker(NoltMarker::string).u29(2); }),
            "string reference 1 beyond the 1 strings"},
        {"negative string reference", bytes([](auto& e) { e.marker(NoltMarker::string).u29(-2); }),
            "string reference -1"},
        {"trait reference", bytes([](auto& e) { e.object("c").marker(NoltMarker::object).u29((1 << 2) | 1); }),
            "trait reference 1 beyond the 1 traits"},
        {"negative trait reference", bytes([](auto& e) { e.marker(NoltMarker::object).u29(-3); }),
            "trait reference -1"},
        {"class name reference", bytes([](auto& e) { e.marker(NoltMarker::object).u29(3).u29(8); }),
            "string reference 4"},
        {"deep nesting", deep, "nested deeper than 64 levels"},
        {"huge string", bytes([](auto& e) { e.marker(NoltMarker::string).u29(kU29Max); }), "string of 134217727 bytes"},
        {"negative byte array length", bytes([](auto& e) { e.marker(NoltMarker::byteArray).u29(-1); }),
            "negative array length"},
        {"negative vector length", bytes([](auto& e) { e.marker(NoltMarker::uintVector).u29(-5); }),
            "negative array length"},
        {"huge uint vector", bytes([](auto& e) { e.marker(NoltMarker::intVector).u29((20000000 << 1) | 1); }),
            "vector of 20000000 elements"},
        {"huge double vector", bytes([](auto& e) { e.marker(NoltMarker::doubleVector).u29((20000000 << 1) | 1); }),
            "vector of 20000000 elements"},
        {"too many members", bytes([](auto& e) { e.marker(NoltMarker::object).u29((70000 << 4) | 3); }),
            "class with 70000 members"},
    };
}

TEST(NoltStreamReader, MalformedStreamsEndWithAClearError)
{
    for (const MalformedCase& c : malformedCases()) {
        // One block and single bytes must end in the same error. The stream is not finished here,
        // so the error has to come from a feed.
        for (const std::vector<size_t>& pieces : {std::vector<size_t>{c.bytes.size()}, bytewise(c.bytes.size())}) {
            RecordingNoltSink sink;
            NoltStreamReader reader(sink);
            size_t at = 0;
            try {
                for (size_t size : pieces) {
                    reader.feed(c.bytes.data() + at, size);
                    at += size;
                }
                ADD_FAILURE() << c.what << ": no error";
            } catch (const UnparsableTelemetryData& error) {
                EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.what;
            }
            // The failure is permanent: after one error the reader refuses further input, even a
            // single byte.
            EXPECT_THROW(reader.feed(c.bytes.data(), 1), UnparsableTelemetryData) << c.what;
        }
    }
}

TEST(NoltStreamReader, ValueLargerThanTheLimitIsRejectedWholeOrInPieces)
{
    NoltStreamEncoder enc;
    // The limit applies to a single value. With 1000 as the limit, the first byte array fits and
    // the second does not.
    enc.byteArray(pattern(600)).byteArray(pattern(2000));
    const std::vector<uint8_t> stream = enc.take();
    NoltReaderLimits limits;
    limits.maxValueBytes = 1000;
    // With small pieces the large value is not present as a whole at first, so the limit has to
    // hold for the carried tail as well as for one big block.
    for (const std::vector<size_t>& pieces :
        {std::vector<size_t>{stream.size()}, randomPieces(stream.size(), 7, 300), bytewise(stream.size())}) {
        try {
            decodeInPieces(stream, pieces, limits);
            ADD_FAILURE() << "no error";
        } catch (const UnparsableTelemetryData& error) {
            EXPECT_THAT(error.what(), HasSubstr("above the limit of 1000"));
        }
    }
}

}
}
