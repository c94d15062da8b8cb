// NativeObjectOutputTest.cpp: byte-exact encodings of the writer, its brackets and its refusals.
#include "support/NativeNoltTestKit.h"

#include "telemetry/decoding/DataOutputBuffer.h"
#include "telemetry/decoding/DummyDictionaryImpl.h"
#include "telemetry/decoding/NoltArray.h"
#include "telemetry/decoding/NoltBuffer.h"
#include "telemetry/decoding/NoltDate.h"
#include "telemetry/decoding/NoltXML.h"
#include "telemetry/decoding/telemetryRequest.h"
#include "telemetry/decoding/telemetryValueForWriting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>

namespace telemetry::testing {
namespace {

using namespace NativeNolt;

// The expected text is hex with quoted characters standing for their own bytes. The flag switches
// reference tables on or off in the writer, and an empty text means that nothing may be written.
struct EncodingCase {
    const char* name;
    bool references;
    std::function<void(ByteWriter&, NativeNoltContext&)> write;
    const char* expected;
};

void PrintTo(const EncodingCase& encoding, std::ostream* out)
{
    *out << encoding.name;
}

// Written with and without references.
void writeStringTwice(ByteWriter& w, NativeNoltContext&)
{
    // The length is sent as 2 << 1 | 1 = 05. With references the second string is 06 00, a
    // reference to entry 0; without them it is spelled out again.
    w.writeString("ab");
    w.writeString("ab");
}

void writeTwoRecords(ByteWriter& w, NativeNoltContext&)
{
    // Equal values but two separate objects, so the second is never a reference to the first. It
    // shares only the traits: 0A 01 refers to traits entry 0 and is followed by the three values.
    auto first = makeRC<TestRecord>(1, 2, 3);
    auto second = makeRC<TestRecord>(1, 2, 3);
    w.writeObject(first.get());
    w.writeObject(second.get());
}

// A U29 carries 7 bits in each of its first three bytes and 8 in the fourth, hence the steps at
// 128, 16384 and 2097152. For 2097152 (2^21) the second byte holds 64 plus the continuation bit,
// C0. Integers outside -2^28 to 2^28 - 1 change to the double marker 05 instead of being cut off.
// The largest uint64_t has more bits than a double keeps and rounds up to 2^64.
const EncodingCase kEncodings[] = {
    {"u29 127", true, [](ByteWriter& w, auto&) { w.writeU29(127); }, "7F"},
    {"u29 128", true, [](ByteWriter& w, auto&) { w.writeU29(128); }, "81 00"},
    {"u29 16383", true, [](ByteWriter& w, auto&) { w.writeU29(16383); }, "FF 7F"},
    {"u29 16384", true, [](ByteWriter& w, auto&) { w.writeU29(16384); }, "81 80 00"},
    {"u29 2097151", true, [](ByteWriter& w, auto&) { w.writeU29(2097151); }, "FF FF 7F"},
    {"u29 2097152", true, [](ByteWriter& w, auto&) { w.writeU29(2097152); }, "80 C0 80 00"},
    {"u29 largest", true, [](ByteWriter& w, auto&) { w.writeU29(0x1FFFFFFF); }, "FF FF FF FF"},
    {"u29 too large", true, [](ByteWriter& w, auto&) { w.writeU29(0x20000000); }, ""},
    {"int largest", true, [](ByteWriter& w, auto&) { w.writeInt(268435455); }, "04 BF FF FF FF"},
    {"int past largest", true, [](ByteWriter& w, auto&) { w.writeInt(268435456); },
        "05 41 B0 00 00 00 00 00 00"},
    {"int -1", true, [](ByteWriter& w, auto&) { w.writeInt(-1); }, "04 FF FF FF FF"},
    {"int smallest", true, [](ByteWriter& w, auto&) { w.writeInt(-268435456); }, "04 C0 80 80 00"},
    {"int past smallest", true, [](ByteWriter& w, auto&) { w.writeInt(-268435457); },
        "05 C1 B0 00 00 01 00 00 00"},
    {"uint past largest", true, [](ByteWriter& w, auto&) { w.writeUInt(0x20000000); },
        "05 41 C0 00 00 00 00 00 00"},
    {"uint64 max", true, [](ByteWriter& w, auto&) { w.writeUInt64(std::numeric_limits<uint64_t>::max()); },
        "05 43 F0 00 00 00 00 00 00"},
    {"int64 -5", true, [](ByteWriter& w, auto&) { w.writeInt64(-5); }, "04 FF FF FF FB"},
    {"booleans", true,
        [](ByteWriter& w, auto&) {
            w.writeBoolean(false);
            w.writeBoolean(true);
        },
        "02 03"},
    {"double", true, [](ByteWriter& w, auto&) { w.writeDouble(1.5); }, "05 3F F8 00 00 00 00 00 00"},
    {"null string", true, [](ByteWriter& w, auto&) { w.writeString(static_cast<const char*>(nullptr)); }, "01"},
    {"empty string", true, [](ByteWriter& w, auto&) { w.writeString(""); }, "06 01"},
    {"string twice", true, writeStringTwice, "06 05 'ab' 06 00"},
    {"string twice without references", false, writeStringTwice, "06 05 'ab' 06 05 'ab'"},
    {"two objects of one class", true, writeTwoRecords,
        "0A 33 03 'R' 03 'a' 03 'b' 03 'c' 04 01 04 02 04 03 0A 01 04 01 04 02 04 03"},
    {"two objects of one class without references", false, writeTwoRecords,
        "0A 33 03 'R' 03 'a' 03 'b' 03 'c' 04 01 04 02 04 03 0A 33 03 'R' 03 'a' 03 'b' 03 'c' 04 01 04 02 04 03"},
    {"one object twice", true,
        [](ByteWriter& w, auto&) {
            // The same object again is a reference to entry 0, with neither traits nor values
            // after it.
            auto record = makeRC<TestRecord>(1, 2, 3);
            w.writeObject(record.get());
            w.writeObject(record.get());
        },
        "0A 33 03 'R' 03 'a' 03 'b' 03 'c' 04 01 04 02 04 03 0A 00"},
    {"object referring to itself", true,
        [](ByteWriter& w, auto&) {
            auto pair = makeRC<TestPair>();
            // The object must enter the table before its members are written; only then can x be
            // written as 0A 00 instead of recursing. The final 01 is the null member y.
            pair->x = pair;
            w.writeObject(pair.get());
            // Cuts the link to itself, without which the object would hold its own last reference
            // and outlive the test.
            pair->x.reset();
        },
        "0A 23 03 'P' 03 'x' 03 'y' 0A 00 01"},
    {"dynamic object without dynamic members", true,
        [](ByteWriter& w, auto&) {
            // 0B sets the dynamic bit with no fixed members. The closing 01 is the empty name that
            // ends the dynamic list, and it is needed even when the list is empty.
            auto object = makeRC<TestDynamic>();
            w.writeObject(object.get());
        },
        "0A 0B 03 'D' 01"},
    {"dynamic object", true,
        [](ByteWriter& w, auto&) {
            auto object = makeRC<TestDynamic>();
            // Dynamic members follow as name and value pairs, here 'k' and 04 07, before the same
            // closing 01.
            object->members = {{"k", 7}};
            w.writeObject(object.get());
        },
        "0A 0B 03 'D' 03 'k' 04 07 01"},
    {"boxed integer", true,
        [](ByteWriter& w, NativeNoltContext& c) {
            // Built with false, the array is just a box for one value: only 04 05 is written, with
            // no array marker or count, and the box leaves no trace in the output.
            auto boxed = makeRC<NoltArray>(c, false);
            boxed->add([](NativeObjectOutput& out) { out.writeInt(5); });
            w.writeArray(boxed.get());
        },
        "04 05"},
    {"array with a key", true,
        [](ByteWriter& w, NativeNoltContext& c) {
            auto array = makeRC<NoltArray>(c, true);
            // Names the next value added, so 2 goes under 'k' and the two later values are dense.
            // The count 05 (2 << 1 | 1) covers only the dense ones, and the keyed part comes
            // first, ended by 01.
            array->addKey("k");
            array->add([](NativeObjectOutput& out) { out.writeInt(2); });
            array->add([](NativeObjectOutput& out) { out.writeInt(1); });
            array->add([](NativeObjectOutput& out) { out.writeString("x"); });
            w.writeArray(array.get());
        },
        "09 05 03 'k' 04 02 01 04 01 06 03 'x'"},
    {"array written twice is whole both times", false,
        [](ByteWriter& w, NativeNoltContext& c) {
            // Writing must not use up the array's stored contents: the second write gives the same
            // bytes as the first.
            auto array = makeRC<NoltArray>(c, true);
            array->add([](NativeObjectOutput& out) { out.writeString("x"); });
            w.writeArray(array.get());
            w.writeArray(array.get());
        },
        "09 03 01 06 03 'x' 09 03 01 06 03 'x'"},
    {"date", true,
        [](ByteWriter& w, auto&) {
            auto date = makeRC<NoltDate>(1.5);
            w.writeDate(date.get());
        },
        "08 01 3F F8 00 00 00 00 00 00"},
    {"xml", true,
        [](ByteWriter& w, auto&) {
            // The flag picks the marker: 07 for true and 0B for false. The text is encoded alike
            // in both, with length 4 as 09.
            auto legacy = makeRC<NoltXML>("<a/>", true);
            auto xml = makeRC<NoltXML>("<a/>", false);
            w.writeXML(legacy.get());
            w.writeXML(xml.get());
        },
        "07 09 '<a/>' 0B 09 '<a/>'"},
    {"byte arrays owned and external", true,
        [](ByteWriter& w, NativeNoltContext& c) {
            static const uint8_t data[] = {1, 2, 3};
            // copyOf makes a buffer with its own copy, and its second write is the reference 0C
            // 00. The buffer constructed directly on data is written whole both times, even with
            // references on.
            auto owned = RCRef<NoltBuffer>(NoltBuffer::copyOf(&c, data, 3));
            auto external = makeRC<NoltBuffer>(&c, data, 3);
            w.writeByteArray(owned.get());
            w.writeByteArray(owned.get());
            w.writeByteArray(external.get());
            w.writeByteArray(external.get());
        },
        "0C 07 01 02 03 0C 00 0C 07 01 02 03 0C 07 01 02 03"},
    {"vectors", true,
        [](ByteWriter& w, auto&) {
            // Each vector has its count, then a byte for the fixed flag, then raw elements with
            // the high byte first. The elements carry no marker of their own because the vector's
            // marker gives their type.
            auto uints = makeRC<NoltTypedArray<uint32_t>>(std::vector<uint32_t>{1, 2}, true);
            auto ints = makeRC<NoltTypedArray<int32_t>>(std::vector<int32_t>{-1}, false);
            auto doubles = makeRC<NoltTypedArray<double>>(std::vector<double>{1.5}, false);
            w.writeUintVector(uints.get());
            w.writeIntVector(ints.get());
            w.writeDoubleVector(doubles.get());
        },
        "0E 05 01 00 00 00 01 00 00 00 02 0D 03 00 FF FF FF FF 0F 03 00 3F F8 00 00 00 00 00 00"},
    {"object vector", true,
        [](ByteWriter& w, NativeNoltContext& c) {
            // No type name is passed, so '*' is written in its place. Elements of an object vector
            // do carry markers, as 04 03 shows.
            auto vector = makeRC<NoltTypedArray<NoltArray*>>(c, 1, false);
            vector->at(0)->add([](NativeObjectOutput& out) { out.writeInt(3); });
            w.writeObjectVector(vector.get());
        },
        "10 03 00 03 '*' 04 03"},
    {"dictionary", true,
        [](ByteWriter& w, auto&) {
            // An empty dictionary still writes its count, 01 for zero entries, and then the flag
            // given to the constructor.
            auto dictionary = makeRC<DummyDictionaryImpl>(0, true);
            w.writeDictionary(dictionary.get());
        },
        "11 01 01"},
    {"null complex values", true,
        [](ByteWriter& w, auto&) {
            // A null pointer becomes the single null marker whatever its type, so the reader can't
            // tell which kind of value was missing.
            w.writeObject(nullptr);
            w.writeArray(nullptr);
            w.writeUintVector(nullptr);
        },
        "01 01 01"},
    {"requests", true,
        [](ByteWriter& w, auto&) {
            // The second write repeats the request in full instead of referring to the first as an
            // object. Traits and strings are still shared: 06 08 is string entry 4, after the
            // class name and the three member names.
            telemetryRequest<int32_t> pause(".player.pause", 0, 0);
            w.writeObject(&pause);
            w.writeObject(&pause);
        },
        "0A 33 11 '.request' 0D 'method' 0D 'params' 05 'id' 06 1B '.player.pause' 04 00 04 00 "
        "0A 01 06 08 04 00 04 00"},
    {"request with a string and a boxed value", true,
        [](ByteWriter& w, NativeNoltContext& c) {
            telemetryRequest<const char*> enable(".metric.enable", ".gc", 1);
            // The request is given a raw pointer to this array, so the local reference has to last
            // until the request has been written.
            auto boxed = makeRC<NoltArray>(c, false);
            boxed->add([](NativeObjectOutput& out) { out.writeBoolean(true); });
            // Requests with different parameter types are different C++ types but share one set of
            // traits, so this one starts with 0A 01. Its boxed parameter appears as a bare 03,
            // true.
            telemetryRequest<NoltArray*> any("m", boxed.get(), 2);
            w.writeObject(&enable);
            w.writeObject(&any);
        },
        "0A 33 11 '.request' 0D 'method' 0D 'params' 05 'id' 06 1D '.metric.enable' 06 07 '.gc' 04 01 "
        "0A 01 06 03 'm' 03 04 02"},
    {"metadata values without references", false,
        [](ByteWriter& w, auto&) {
            // The value type chooses the marker: -2 goes out as an integer and true as 03. Without
            // references both objects repeat the class name and member names in full.
            telemetryValueForWriting<int64_t> count("n", -2);
            telemetryValueForWriting<bool> flag("n", true);
            w.writeObject(&count);
            w.writeObject(&flag);
        },
        "0A 23 0D '.value' 09 'name' 0B 'value' 06 03 'n' 04 FF FF FF FE "
        "0A 23 0D '.value' 09 'name' 0B 'value' 06 03 'n' 03"},
};

class Encodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, AreByteExact)
{
    const EncodingCase& encoding = GetParam();
    TestContext context;
    ByteWriter writer(context.context, encoding.references);
    encoding.write(writer, context.context);
    // The expected text goes through hex and back, so spacing and quoted characters don't matter
    // and a mismatch prints as two comparable hex strings.
    EXPECT_EQ(toHex(writer.bytes), toHex(hex(encoding.expected)));
    // Whatever was written, nesting has to be back at zero and each begun message ended, including
    // in the cases that write nothing.
    EXPECT_EQ(writer.depth(), 0);
    EXPECT_EQ(writer.messagesBegun, writer.messagesEnded);
}

INSTANTIATE_TEST_SUITE_P(NativeObjectOutput, Encodings, ::testing::ValuesIn(kEncodings), CaseName());

TEST(NativeObjectOutputTest, BracketsOnlyTopLevelComplexValues)
{
    TestContext context;
    ByteWriter writer(context.context);
    auto pair = makeRC<TestPair>();
    // The record is written inside the pair's bracket and opens none of its own. The integer and
    // string that follow are at top level but are not complex values, so the count stays at one.
    pair->x = makeRC<TestRecord>(1, 2, 3);
    writer.writeObject(pair.get());
    writer.writeInt(1);
    writer.writeString("s");
    EXPECT_EQ(writer.messagesBegun, 1);
    EXPECT_EQ(writer.messagesEnded, 1);
}

TEST(NativeObjectOutputTest, RefusesWhatCannotBeEncodedBeforeWritingIt)
{
    TestContext context;
    ByteWriter writer(context.context, false);
    static const char text[] = "x";
    // A length of 2^28 doesn't fit beside the flag bit in a U29. The view claims far more than the
    // two bytes behind it, so the length has to be refused before a single character is read.
    EXPECT_THROW(writer.writeString(std::string_view(text, size_t{1} << 28)), std::length_error);
    // Not even the string marker may be left behind by the refused write.
    EXPECT_EQ(toHex(writer.take()), "");

    auto pair = makeRC<TestPair>();
    // With references off nothing can stand for the repeated object, so writing would recurse
    // without end if the writer did not throw.
    pair->x = pair;
    EXPECT_THROW(writer.writeObject(pair.get()), std::length_error);
    pair->x.reset();
    // The exception has to unwind the depth and close the bracket, or the writer would treat its
    // next value as nested. The refused string opened no bracket, which leaves exactly one.
    EXPECT_EQ(writer.depth(), 0);
    EXPECT_EQ(writer.messagesBegun, 1);
    EXPECT_EQ(writer.messagesEnded, 1);
}

// Copies the bytes of each call, since the pointer may lead into a buffer that is used again after
// the call. One chunk per call lets the tests count how often data was handed over.
struct CollectingSink : DataOutputSink {
    void take(const uint8_t* bytes, uint32_t length) override
    {
        chunks.emplace_back(bytes, bytes + length);
    }
    std::vector<Bytes> chunks;
};

TEST(DataOutputBufferTest, ClearsObjectReferencesAfterEachTopLevelValue)
{
    TestContext context;
    CollectingSink sink;
    DataOutputBuffer output(&context.context, sink, 1024);
    auto pair = makeRC<TestPair>();
    pair->x = makeRC<TestRecord>(1, 2, 3);
    // Both members hold one record, so y is written as 0A 02, a reference to object 1; the pair
    // itself is object 0.
    pair->y = pair->x;
    output.writeObject(pair.get());
    // Writes the pair in full again because object entries are dropped after a top-level value.
    // Traits and strings stay: 0A 01 and 0A 05 refer to traits 0 and 1. Object numbers start over,
    // so y is once more 0A 02.
    output.writeObject(pair.get());
    output.flush();
    // Both values fit into the 1024 bytes, so nothing reaches the sink until the flush, and then
    // as one chunk.
    ASSERT_EQ(sink.chunks.size(), 1u);
    EXPECT_EQ(toHex(sink.chunks[0]),
        toHex(hex("0A 23 03 'P' 03 'x' 03 'y' 0A 33 03 'R' 03 'a' 03 'b' 03 'c' 04 01 04 02 04 03 0A 02 "
                  "0A 01 0A 05 04 01 04 02 04 03 0A 02")));
}

TEST(DataOutputBufferTest, BuffersUntilFullAndPassesLargeWritesStraightThrough)
{
    TestContext context;
    CollectingSink sink;
    DataOutputBuffer output(&context.context, sink, 4);
    const uint8_t small[] = {1, 2, 3};
    const uint8_t large[] = {9, 9, 9, 9, 9};
    output.writeBytes(small, 3);
    EXPECT_TRUE(sink.chunks.empty());
    // 3 + 3 bytes exceed the capacity of 4, so the first three go to the sink and the new three
    // take their place in the buffer.
    output.writeBytes(small, 3);
    ASSERT_EQ(sink.chunks.size(), 1u);
    // Five bytes can never fit, so they skip the buffer. The three waiting bytes must be sent
    // first to keep the order, which makes two more chunks and leaves the buffer empty.
    output.writeBytes(large, 5);
    ASSERT_EQ(sink.chunks.size(), 3u);
    EXPECT_EQ(sink.chunks[1], Bytes(small, small + 3));
    EXPECT_EQ(sink.chunks[2], Bytes(large, large + 5));
    EXPECT_EQ(output.used(), 0u);

    output.writeBytes(small, 3);
    // Asks for less than the minimum while three bytes are waiting. The capacity is raised to the
    // minimum, and the waiting bytes must survive the change and come out at the next flush.
    output.setCapacity(2);
    EXPECT_EQ(output.capacity(), DataOutputBuffer::kMinimumCapacity);
    EXPECT_EQ(output.used(), 3u);
    output.flush();
    EXPECT_EQ(sink.chunks.back(), Bytes(small, small + 3));
}

}
}
