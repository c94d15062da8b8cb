// NativeObjectInputTest.cpp: reading values back, typed reads, hostile input and reference cycles.
#include "support/NativeNoltTestKit.h"

#include "telemetry/decoding/AnyObject.h"
#include "telemetry/decoding/DataInputBuffer.h"
#include "telemetry/decoding/DummyDictionaryImpl.h"
#include "telemetry/decoding/NoltArray.h"
#include "telemetry/decoding/NoltBuffer.h"
#include "telemetry/decoding/NoltDate.h"
#include "telemetry/decoding/NoltXML.h"
#include "telemetry/decoding/TelemetryClassRegistry.h"
#include "telemetry/decoding/telemetryError.h"
#include "telemetry/decoding/telemetryResponse.h"
#include "telemetry/decoding/telemetryValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace telemetry::testing {
namespace {

using namespace NativeNolt;

// A reading context that knows the test classes and the message classes.
struct ReadingContext : TestContext {
    // Names in the stream are looked up here, so 'R' and 'P' come back as TestRecord and TestPair.
    // A name that isn't registered, such as 'Q' further down, comes back as an AnyObject instead.
    ReadingContext()
    {
        classes.registerClass(TestRecord::info());
        classes.registerClass(TestPair::info());
        // Adds the message classes, without which the casts to telemetryResponse, telemetryError
        // and telemetryValue below would find an AnyObject.
        TelemetryClassRegistry::registerReadable(classes);
    }
};

// The callback gets the context as well as the writer because arrays, byte arrays and object
// vectors are built on it. Only plain bytes leave the function; the context and its tables end
// with it, so a later read starts from nothing.
Bytes encode(const std::function<void(ByteWriter&, NativeNoltContext&)>& write, bool references = true)
{
    ReadingContext context;
    ByteWriter writer(context.context, references);
    write(writer, context.context);
    return writer.bytes;
}

// Reads every value and writes it again on fresh tables: the bytes must come back unchanged.
Bytes reencode(const Bytes& bytes, bool references)
{
    // Reader and writer have separate contexts. With a shared one, strings, traits or objects
    // already entered by the reader could be turned into references by the writer, and the bytes
    // would differ for the wrong reason.
    ReadingContext reading;
    ByteReader reader(reading.context, bytes);
    TestContext writing;
    ByteWriter writer(writing.context, references);
    // Stops at the end of the input or at the first value that fails. The status check after the
    // loop tells the two apart, since a failure would otherwise show only as shorter output.
    while (reader.available() > 0 && reader.copyValue(writer)) {
    }
    EXPECT_TRUE(reader.good()) << "status " << reader.status();
    return writer.bytes;
}

struct RoundTripCase {
    const char* name;
    std::function<void(ByteWriter&, NativeNoltContext&)> write;
};

// Found by GoogleTest through argument-dependent lookup, so a failing case is reported by its name
// instead of a dump of the struct's bytes.
void PrintTo(const RoundTripCase& roundTrip, std::ostream* out)
{
    *out << roundTrip.name;
}

const RoundTripCase kRoundTrips[] = {
    {"scalars",
        [](ByteWriter& w, auto&) {
            w.writeNull();
            w.writeBoolean(true);
            // Both sides of a range limit: -268435456 is -2^28, the smallest value that fits 29
            // signed bits, while 268435456 is one past the largest and travels as a double.
            w.writeInt(-268435456);
            w.writeInt(268435456);
            w.writeDouble(-0.25);
            // The repeated "s" becomes a string reference when references are on and is spelled
            // out again when they are off.
            w.writeString("s");
            w.writeString("s");
            w.writeString("");
        }},
    {"objects and traits",
        [](ByteWriter& w, auto&) {
            auto pair = makeRC<TestPair>();
            // One record sits in both members, so y is an object reference to x. The separate
            // record written afterwards is a new object but can reuse the traits of the first.
            pair->x = makeRC<TestRecord>(1, -2, 3);
            pair->y = pair->x;
            w.writeObject(pair.get());
            auto other = makeRC<TestRecord>(4, 5, 6);
            w.writeObject(other.get());
        }},
    {"arrays",
        [](ByteWriter& w, NativeNoltContext& c) {
            // The string "deep" occurs in both the inner and the outer array, and one record is
            // added twice. Reading and rewriting must therefore resolve repeats across array
            // boundaries, not just within one array.
            auto inner = makeRC<NoltArray>(c, true);
            inner->add([](NativeObjectOutput& out) { out.writeString("deep"); });
            auto array = makeRC<NoltArray>(c, true);
            // The key belongs to the next value added, so "deep" is stored under "k" and the inner
            // array and the two records are dense elements.
            array->addKey("k");
            array->add([](NativeObjectOutput& out) { out.writeString("deep"); });
            array->add([&](NativeObjectOutput& out) { out.writeArray(inner.get()); });
            auto record = makeRC<TestRecord>(7, 8, 9);
            array->add([&](NativeObjectOutput& out) { out.writeObject(record.get()); });
            array->add([&](NativeObjectOutput& out) { out.writeObject(record.get()); });
            w.writeArray(array.get());
        }},
    {"dates xml and byte arrays",
        [](ByteWriter& w, NativeNoltContext& c) {
            auto date = makeRC<NoltDate>(12.5);
            auto xml = makeRC<NoltXML>("<x/>", true);
            static const uint8_t data[] = {0, 255, 7};
            auto bytes = RCRef<NoltBuffer>(NoltBuffer::copyOf(&c, data, 3));
            w.writeDate(date.get());
            w.writeXML(xml.get());
            // With references on, the second write is a reference to the first. The date and the
            // XML value come before it, so the reader has to number these kinds of value just as
            // the writer does.
            w.writeByteArray(bytes.get());
            w.writeByteArray(bytes.get());
        }},
    {"vectors and dictionaries",
        [](ByteWriter& w, NativeNoltContext& c) {
            // Vector elements are four full bytes, so 1 << 30 is fine here although it is too
            // large for the 29-bit integer marker. The unsigned 0xFFFFFFFF likewise has to come
            // back without being taken for -1.
            auto ints = makeRC<NoltTypedArray<int32_t>>(std::vector<int32_t>{-7, 0, 1 << 30}, true);
            auto uints = makeRC<NoltTypedArray<uint32_t>>(std::vector<uint32_t>{0xFFFFFFFF}, false);
            // Comparing bytes catches a lost sign on -0.0, which a comparison of doubles would
            // miss because -0.0 == 0.0.
            auto doubles = makeRC<NoltTypedArray<double>>(std::vector<double>{1e300, -0.0}, true);
            auto objects = makeRC<NoltTypedArray<NoltArray*>>(c, 2, false, std::string("R"));
            // The vector is made with two elements in place, each a NoltArray that takes its
            // single value through add; a string and an integer show that elements carry their own
            // markers.
            objects->at(0)->add([](NativeObjectOutput& out) { out.writeString("e"); });
            objects->at(1)->add([](NativeObjectOutput& out) { out.writeInt(-1); });
            auto dictionary = makeRC<DummyDictionaryImpl>(0, false);
            w.writeIntVector(ints.get());
            w.writeUintVector(uints.get());
            w.writeDoubleVector(doubles.get());
            w.writeObjectVector(objects.get());
            w.writeDictionary(dictionary.get());
        }},
};

class RoundTrips : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrips, ReadAndRewrittenGiveTheSameBytes)
{
    // With references the test depends on both sides numbering their table entries alike; without
    // them each repeat must be spelled out in full. The same cases have to hold in both modes.
    for (bool references : {true, false}) {
        const Bytes original = encode(GetParam().write, references);
        EXPECT_EQ(toHex(reencode(original, references)), toHex(original)) << "references " << references;
    }
}

INSTANTIATE_TEST_SUITE_P(NativeObjectInput, RoundTrips, ::testing::ValuesIn(kRoundTrips), CaseName());

TEST(NativeObjectInputTest, TypedReadsConvertAsTheMarkerSays)
{
    ReadingContext context;
    // The first two integers fill 29 bits: FF FF FF FF has the sign bit set and gives -1, BF FF FF
    // FF is 2^28 - 1. Then come the doubles 2^63 + 2048, NaN and -2^32, a null, an undefined and a
    // vector. That vector has the signed marker 0D, count 03 (one element), fixed flag 01 and the
    // element 42.
    ByteReader reader(context.context,
        hex("04 FF FF FF FF 04 BF FF FF FF 05 43 E0 00 00 00 00 00 01 05 7F F8 00 00 00 00 00 00 "
            "05 C1 F0 00 00 00 00 00 00 01 00 0D 03 01 00 00 00 2A"));
    int32_t negative = 0;
    int32_t largest = 0;
    uint64_t huge = 0;
    // Starts at 7 so that a read which returns true without storing anything is noticed; NaN has
    // to be stored as 0. The two strings below start as "x" for the same reason.
    int32_t notANumber = 7;
    int32_t wrapped = 0;
    std::optional<std::string> nullString = std::string("x");
    std::optional<std::string> undefinedString = std::string("x");
    RCRef<NoltTypedArray<uint32_t>> vector;
    EXPECT_TRUE(reader.readInt(negative));
    EXPECT_TRUE(reader.readInt(largest));
    EXPECT_TRUE(reader.readUInt64(huge));
    EXPECT_TRUE(reader.readInt(notANumber));
    EXPECT_TRUE(reader.readInt(wrapped));
    EXPECT_TRUE(reader.readString(nullString));
    EXPECT_TRUE(reader.readString(undefinedString));
    // Asks for unsigned elements although the marker says signed; the read converts the vector
    // rather than refusing it.
    EXPECT_TRUE(reader.readUintVector(vector));
    EXPECT_EQ(negative, -1);
    EXPECT_EQ(largest, 268435455);
    // One unit in the last place of a double at 2^63 is 2048. The value lies above the int64_t
    // range, so converting through a signed 64-bit integer would not work.
    EXPECT_EQ(huge, (uint64_t{1} << 63) + 2048);
    EXPECT_EQ(notANumber, 0);
    EXPECT_EQ(wrapped, 0);
    EXPECT_FALSE(nullString);
    EXPECT_FALSE(undefinedString);
    ASSERT_TRUE(vector);
    EXPECT_TRUE(vector->isFixed());
    EXPECT_EQ(vector->elements(), std::vector<uint32_t>{42});
}

// The expected status separates two kinds of failure: badData for bytes that can't be right
// whatever follows, and outOfData for a value that promises more than the input holds. A stream
// reader may wait for more only in the second case.
struct HostileCase {
    const char* name;
    const char* bytes;
    NativeObjectInput::Status status;
};

void PrintTo(const HostileCase& hostile, std::ostream* out)
{
    *out << hostile.name;
}

// Each level is 09 (array), 03 (one dense element, 1 << 1 | 1) and 01 (the empty key that ends the
// keyed part); the innermost element is 01, null. So nested(2) gives 09 03 01 09 03 01 01.
std::string nested(int depth)
{
    std::string bytes;
    for (int i = 0; i < depth; ++i)
        bytes += "09 03 01 ";
    return bytes + "01";
}

// A low bit of 0 marks a reference: 06 02 asks for string 1 while the table is empty. The count FF
// FF FF FF decodes to 0x1FFFFFFF, which shifted right by one claims 268435455 elements. Such a
// count must end as outOfData because the few bytes left can't hold them. In "reference to a value
// of another type", index 0 exists but is a date, not an object.
const HostileCase kHostile[] = {
    {"string reference out of range", "06 02", NativeObjectInput::badData},
    {"object reference out of range", "0A 00", NativeObjectInput::badData},
    {"trait reference out of range", "0A 01", NativeObjectInput::badData},
    {"externalizable traits", "0A 07 01", NativeObjectInput::badData},
    {"unknown marker", "C8", NativeObjectInput::badData},
    {"reference to a value of another type", "08 01 00 00 00 00 00 00 00 00 0A 00", NativeObjectInput::badData},
    {"array reference to itself boxed wrongly", "09 03 01 0D 00", NativeObjectInput::badData},
    {"string longer than the input", "06 FF FF FF FF", NativeObjectInput::outOfData},
    {"huge vector", "0E FF FF FF FF 00", NativeObjectInput::outOfData},
    {"huge object vector", "10 FF FF FF FF 00 01", NativeObjectInput::outOfData},
    {"huge member count", "0A FF FF FF F3 03 'X'", NativeObjectInput::outOfData},
    {"huge dictionary", "11 FF FF FF FF 00", NativeObjectInput::outOfData},
    {"huge dense count", "09 FF FF FF FF 01 04 01", NativeObjectInput::outOfData},
    {"truncated double", "05 3F F8", NativeObjectInput::outOfData},
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsWithItsStatus)
{
    ReadingContext context;
    ByteReader reader(context.context, hex(GetParam().bytes));
    // Some cases begin with a valid value, so the loop goes on until a skip fails; the status of
    // that failing value is what gets checked.
    while (reader.available() > 0 && reader.skipValue()) {
    }
    EXPECT_EQ(reader.status(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(NativeObjectInput, Hostile, ::testing::ValuesIn(kHostile), CaseName());

TEST(NativeObjectInputTest, DeepNestingIsBadData)
{
    ReadingContext context;
    ByteReader shallow(context.context, hex(nested(12)));
    EXPECT_TRUE(shallow.skipValue());
    ReadingContext other;
    // The input is well formed at any depth, so only the limit can make this one fail. It gets its
    // own context so that nothing recorded for the shallow input plays a part.
    ByteReader deep(other.context, hex(nested(NativeObjectInput::kMaxDepth + 1)));
    EXPECT_FALSE(deep.skipValue());
    EXPECT_EQ(deep.status(), NativeObjectInput::badData);
}

TEST(NativeObjectInputTest, NestingThatMultipliesTheWorkEndsAsBadData)
{
    ReadingContext context;
    // Forty levels take just 121 bytes and every byte is valid, yet the reader has to give up with
    // badData. The result of skipValue is left unchecked, as the status says the same and more.
    ByteReader reader(context.context, hex(nested(40)));
    reader.skipValue();
    EXPECT_EQ(reader.status(), NativeObjectInput::badData);
}

// Reads the first message from a buffer that gets all bytes in one feed. The check inside is an
// EXPECT, since ASSERT needs a void function, so a failure still returns an empty reference and
// callers must test it. The context comes from the caller because its store has to outlive the
// local buffer.
RCRef<NativeObject> readOne(ReadingContext& context, const Bytes& bytes)
{
    DataInputBuffer input(&context.context, 1024, nullptr);
    input.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    RCRef<NativeObject> message;
    EXPECT_TRUE(input.readMessage(message));
    return message;
}

TEST(NativeObjectInputTest, ObjectsThatReferToEachOtherLiveAndDieTogether)
{
    const Bytes bytes = encode([](ByteWriter& w, auto&) {
        auto a = makeRC<TestPair>();
        auto b = makeRC<TestPair>();
        auto c = makeRC<TestPair>();
        // The links form a ring: a to b and c, b back to a, c to b. From any one of the three, the
        // other two can be reached.
        a->x = b;
        b->x = a;
        a->y = c;
        c->x = b;
        w.writeObject(a.get());
        // Breaks the ring by hand once the bytes are written, so that the source objects die with
        // their local references. Otherwise they would still count in alive() and spoil the
        // numbers below.
        a->x.reset();
        b->x.reset();
        c->x.reset();
    });
    ASSERT_EQ(TestPair::alive(), 0);
    ReadingContext context;
    RCRef<NativeObject> a = readOne(context, bytes);
    ASSERT_TRUE(a);
    EXPECT_EQ(TestPair::alive(), 3);
    auto* pair = static_cast<TestPair*>(a.get());
    // Takes a reference to c before a is released, because pair is a plain pointer that doesn't
    // keep its object alive.
    RCRef<NativeObject> c = pair->y;
    a.reset();
    // Only c is held from outside now, but it leads to b and b leads to a, so none of the three
    // may go. Clearing the store next must not change that.
    EXPECT_EQ(TestPair::alive(), 3);
    context.store.clear();
    EXPECT_EQ(TestPair::alive(), 3);
    c.reset();
    // With the last outside reference gone the whole group has to go. Plain reference counts would
    // never reach zero here, since the three still hold each other.
    EXPECT_EQ(TestPair::alive(), 0);
}

TEST(NativeObjectInputTest, MessageObjectsReadTheirMembersInAnyOrder)
{
    ReadingContext context;
    // 33 is 3 << 4 | 3: three named members, traits inline. The values follow in the order the
    // names are listed, so each one has to be matched to its member by name. The error and the
    // result are objects nested in the response.
    const Bytes response = hex(
        "0A 33 13 '.response' 05 'id' 0B 'error' 0D 'result' 04 07 "
        "0A 33 0D '.error' 09 'code' 0F 'message' 09 'data' 04 02 06 07 'bad' 04 05 "
        "0A 13 03 'Q' 03 'x' 04 01");
    RCRef<NativeObject> message = readOne(context, response);
    auto* read = dynamic_cast<telemetryResponse*>(message.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id(), 7);
    auto* error = dynamic_cast<telemetryError*>(read->error());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 2);
    EXPECT_EQ(error->message(), "bad");
    ASSERT_TRUE(read->result());
    RCRef<NativeObject> result;
    // The result is kept as a holder of encoded values and is turned into an object by a read of
    // its own. As 'Q' is unknown, that read gives an AnyObject with the class name, member names
    // and values from the stream.
    ASSERT_TRUE(read->result()->values().readObject(result));
    auto* any = dynamic_cast<AnyObject*>(result.get());
    ASSERT_TRUE(any);
    EXPECT_EQ(any->className(), "Q");
    EXPECT_EQ(any->names(), std::vector<std::string>{"x"});
    int32_t x = 0;
    EXPECT_TRUE(any->values().values().readInt(x));
    EXPECT_EQ(x, 1);

    // The member 'value' may be of different kinds; an object there gives the kind holder, and
    // reading from the holder yields a TestRecord because 'R' is registered.
    const Bytes value = hex("0A 23 0D '.value' 09 'name' 0B 'value' 06 03 'n' 0A 33 03 'R' 03 'a' 03 'b' 03 'c' "
                            "04 01 04 02 04 03");
    RCRef<NativeObject> valueMessage = readOne(context, value);
    auto* readValue = dynamic_cast<telemetryValue*>(valueMessage.get());
    ASSERT_TRUE(readValue);
    EXPECT_EQ(readValue->kind(), telemetryValue::Kind::holder);
    RCRef<NativeObject> record;
    ASSERT_TRUE(readValue->holder()->values().readObject(record));
    auto* readRecord = dynamic_cast<TestRecord*>(record.get());
    ASSERT_TRUE(readRecord);
    EXPECT_EQ(readRecord->values[2], 3);
}

TEST(NativeObjectInputTest, ClassNamesMatchExactly)
{
    ReadingContext context;
    // '.VALUE' differs from the registered '.value' only in case. Lookup must not fold case, so
    // the object arrives as an AnyObject that still lists its member.
    RCRef<NativeObject> message = readOne(context, hex("0A 13 0D '.VALUE' 09 'name' 06 03 'n'"));
    auto* any = dynamic_cast<AnyObject*>(message.get());
    ASSERT_TRUE(any);
    EXPECT_EQ(any->names(), std::vector<std::string>{"name"});
}

// The encoded record is 16 bytes long: 10 for the marker, traits and names, and 2 for each of the
// three integers. The tests below rely on that size when they cut it or choose a small ring.
class DataInputBufferTest : public ::testing::Test {
protected:
    const Bytes record = encode([](ByteWriter& w, auto&) {
        auto value = makeRC<TestRecord>(1, 2, 3);
        w.writeObject(value.get());
    });
    ReadingContext context;
};

TEST_F(DataInputBufferTest, AValueCutInTwoIsReadOnceWhenWhole)
{
    // A plain integer goes in front of the record. readMessage passes over it and hands out only
    // the object, so a cut right after the integer must still report no message.
    Bytes bytes = hex("04 05");
    bytes.insert(bytes.end(), record.begin(), record.end());
    // Tries all 17 places where the 18 bytes can be split into two non-empty parts, including
    // those inside a name or between a marker and its value.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        ReadingContext fresh;
        DataInputBuffer input(&fresh.context, 1024, nullptr);
        input.feed(bytes.data(), static_cast<uint32_t>(cut));
        RCRef<NativeObject> message;
        EXPECT_FALSE(input.readMessage(message));
        // An incomplete attempt must leave no object in the store. The value is read again from
        // its start later, and a leftover entry would shift the indexes that references use.
        EXPECT_EQ(fresh.store.objectCount(), 0u);
        input.feed(bytes.data() + cut, static_cast<uint32_t>(bytes.size() - cut));
        ASSERT_TRUE(input.readMessage(message)) << "cut at " << cut;
        EXPECT_EQ(static_cast<TestRecord*>(message.get())->values[1], 2);
        // The value is handed out once: a second call finds nothing, and no bytes stay behind.
        EXPECT_FALSE(input.readMessage(message));
        EXPECT_EQ(input.available(), 0u);
    }
}

TEST_F(DataInputBufferTest, BadDataBreaksTheBuffer)
{
    DataInputBuffer input(&context.context, 1024, nullptr);
    // A reference to object 0 while the table is empty. After bad data there is no telling where
    // the next value begins, so the valid record behind it must not be returned and the buffer
    // stays broken.
    const Bytes bad = hex("0A 00");
    input.feed(bad.data(), 2);
    input.feed(record.data(), static_cast<uint32_t>(record.size()));
    RCRef<NativeObject> message;
    EXPECT_FALSE(input.readMessage(message));
    EXPECT_TRUE(input.isBroken());
    EXPECT_FALSE(input.readMessage(message));
}

TEST_F(DataInputBufferTest, AValueLargerThanTheRingGrowsIt)
{
    std::vector<RCRef<NativeObject>> read;
    // The callback needs the buffer it is passed to, so it goes through this pointer, which is set
    // after construction and before the first feed.
    DataInputBuffer* buffer = nullptr;
    DataInputBuffer input(&context.context, 8, [&] {
        RCRef<NativeObject> message;
        while (buffer->readMessage(message))
            read.push_back(message);
    });
    buffer = &input;
    // The record takes 16 bytes and the ring holds 8. Reading can't free space while the record is
    // incomplete, so the ring has to grow to at least 16.
    input.feed(record.data(), static_cast<uint32_t>(record.size()));
    input.feed(record.data(), static_cast<uint32_t>(record.size()));
    RCRef<NativeObject> message;
    // Messages may come out through the callback during a feed or here afterwards. Both add to one
    // list, so the test counts two records however they are shared out.
    while (input.readMessage(message))
        read.push_back(message);
    EXPECT_FALSE(input.isBroken());
    EXPECT_GE(input.capacity(), record.size());
    EXPECT_EQ(read.size(), 2u);
}

}
}
