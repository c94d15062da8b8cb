// NoltStreamRoundTripTest.cpp: what the NativeNolt writer produces, the stream reader decodes.
#include "support/NativeNoltTestKit.h"
#include "support/RecordingNoltSink.h"

#include "telemetry/decoding/NoltBuffer.h"
#include "telemetry/decoding/NoltStreamReader.h"
#include "telemetry/decoding/telemetryRequest.h"
#include "telemetry/decoding/telemetryValueForWriting.h"

#include <gtest/gtest.h>

#include <functional>

namespace telemetry::testing {
namespace {

using namespace NativeNolt;

// Writes values with the native writer and checks that the stream reader turns the bytes into the
// expected events. A case pairs a function that writes with the list of event strings, and the
// parameterized test runs it with the writer's references flag on and off. The events must be the
// same in both runs, since a repeated value has to decode alike whichever form its bytes take. The
// event list therefore describes the values, not their encoding.
struct StreamCase {
    const char* name;
    std::function<void(ByteWriter&, NativeNoltContext&)> write;
    std::vector<std::string> events;
};

// Class "U": a call whose byte array and vector are each written twice.
class RepeatedPayloads : public NativeObject {
public:
    static const NativeClassInfo& info()
    {
        // Static like the class info that is built from it, so the names live as long as the info.
        // Their order is the order in which writeMembers has to write the values.
        static const char* const members[] = {"data", "indices", "dataAgain", "indicesAgain"};
        static const SimpleClassInfo<RepeatedPayloads> classInfo("U", members);
        return classInfo;
    }
    const NativeClassInfo& classInfo() const override { return info(); }
    void writeMembers(NativeObjectOutput& output) override
    {
        // Two rounds of two values fill the four members in the order data, indices, dataAgain,
        // indicesAgain. Both rounds pass the same pointers, so the second round repeats the same
        // objects and not equal copies.
        for (int time = 0; time < 2; ++time) {
            output.writeByteArray(data.get());
            output.writeUintVector(indices.get());
        }
    }
    // The tests here only write this class, so reading just steps over the value and leaves both
    // payloads as they are.
    void readMember(NativeObjectInput& input, std::string_view) override { input.skipValue(); }

    RCRef<NoltBuffer> data;
    RCRef<NoltTypedArray<uint32_t>> indices;
};

// GoogleTest finds this overload through the namespace of StreamCase, so it has to stay in the
// same one. Failure messages then show the case name instead of the raw bytes of the struct.
void PrintTo(const StreamCase& stream, std::ostream* out)
{
    *out << stream.name;
}

const StreamCase kStreams[] = {
    {"scalars and strings",
        [](ByteWriter& w, auto&) {
            w.writeNull();
            w.writeBoolean(false);
            w.writeBoolean(true);
            w.writeInt(-5);
            // The largest number written as an integer is 2^28 - 1. The next one, 268435456, no
            // longer fits and is expected as a double, as is 2^40 below.
            w.writeInt(268435455);
            w.writeInt(268435456);
            w.writeUInt64(uint64_t{1} << 40);
            w.writeDouble(0.5);
            w.writeString("a");
            // The same text twice, so the second one can be written as a reference. The reader has
            // to report it in full both times.
            w.writeString("a");
            w.writeString("");
        },
        {"null", "false", "true", "int -5", "int 268435455", "double 268435456", "double 1099511627776",
            "double 0.5", "string 'a'", "string 'a'", "string ''"}},
    {"objects",
        [](ByteWriter& w, auto&) {
            auto pair = makeRC<TestPair>();
            // Only x is set. The member y stays empty and has to arrive as a null, so that the
            // field still has a value.
            pair->x = makeRC<TestRecord>(1, 2, 3);
            auto record = makeRC<TestRecord>(4, 5, 6);
            auto dynamic = makeRC<TestDynamic>();
            // These members belong to the object and not to its class, so their names travel with
            // the values.
            dynamic->members = {{"k", 7}, {"l", 8}};
            w.writeObject(pair.get());
            w.writeObject(record.get());
            w.writeObject(dynamic.get());
        },
        {"begin P", "field 'x'", "begin R", "field 'a'", "int 1", "field 'b'", "int 2", "field 'c'", "int 3", "end",
            "field 'y'", "null", "end", "begin R", "field 'a'", "int 4", "field 'b'", "int 5", "field 'c'", "int 6",
            "end", "begin D", "field 'k'", "int 7", "field 'l'", "int 8", "end"}},
    {"byte arrays and vectors",
        [](ByteWriter& w, NativeNoltContext& c) {
            static const uint8_t data[] = {1, 2, 3};
            auto bytes = RCRef<NoltBuffer>(NoltBuffer::copyOf(&c, data, 3));
            auto uints = makeRC<NoltTypedArray<uint32_t>>(std::vector<uint32_t>{1, 2}, true);
            // The expected event for this vector is uints[1] 4294967295, because the reader
            // reports signed elements as unsigned: -1 becomes 2^32 - 1.
            auto ints = makeRC<NoltTypedArray<int32_t>>(std::vector<int32_t>{-1}, false);
            auto doubles = makeRC<NoltTypedArray<double>>(std::vector<double>{1.5, -2}, false);
            w.writeByteArray(bytes.get());
            w.writeUintVector(uints.get());
            w.writeIntVector(ints.get());
            w.writeDoubleVector(doubles.get());
        },
        {"bytes[3] 1 2 3", "uints[2 fixed] 1 2", "uints[1] 4294967295", "doubles[2] 1.5 -2"}},
    {"a byte array and a vector written twice in one object",
        [](ByteWriter& w, NativeNoltContext& c) {
            static const uint8_t data[] = {4, 5};
            // The same two payloads appear twice within one message, which is the range in which a
            // reference to them is valid.
            auto call = makeRC<RepeatedPayloads>();
            call->data = RCRef<NoltBuffer>(NoltBuffer::copyOf(&c, data, 2));
            call->indices = makeRC<NoltTypedArray<uint32_t>>(std::vector<uint32_t>{1, 2}, false);
            w.writeObject(call.get());
        },
        {"begin U", "field 'data'", "bytes[2] 4 5", "field 'indices'", "uints[2] 1 2", "field 'dataAgain'",
            "bytes[2] 4 5", "field 'indicesAgain'", "uints[2] 1 2", "end"}},
    {"requests and metadata values",
        [](ByteWriter& w, auto&) {
            // The template argument decides the form of the middle member: an int32_t arrives as
            // an integer and a C string as a string. The int64_t value further down arrives as a
            // double, since 2^40 is beyond the integer range.
            telemetryRequest<int32_t> pause(".player.pause", 0, 1);
            telemetryRequest<const char*> enable(".metric.enable", ".gc", 2);
            telemetryValueForWriting<double> date(".tlm.date", 2.5);
            telemetryValueForWriting<bool> flag("f", true);
            telemetryValueForWriting<int64_t> count("n", int64_t{1} << 40);
            w.writeObject(&pause);
            w.writeObject(&enable);
            w.writeObject(&date);
            w.writeObject(&flag);
            w.writeObject(&count);
        },
        {"begin .request", "field 'method'", "string '.player.pause'", "field 'params'", "int 0", "field 'id'",
            "int 1", "end", "begin .request", "field 'method'", "string '.metric.enable'", "field 'params'",
            "string '.gc'", "field 'id'", "int 2", "end", "begin .value", "field 'name'", "string '.tlm.date'",
            "field 'value'", "double 2.5", "end", "begin .value", "field 'name'", "string 'f'", "field 'value'",
            "true", "end", "begin .value", "field 'name'", "string 'n'", "field 'value'", "double 1099511627776",
            "end"}},
};

class StreamRoundTrips : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamRoundTrips, DecodeToTheValuesWritten)
{
    for (bool references : {true, false}) {
        // A new context and writer for each round, so the second does not build on what the first
        // has written.
        TestContext context;
        ByteWriter writer(context.context, references);
        GetParam().write(writer, context.context);
        RecordingNoltSink sink;
        NoltStreamReader reader(sink);
        // The whole output goes in as one block without a finish. A total equal to its size shows
        // that the last value was complete and that no byte was left over.
        EXPECT_EQ(reader.feed(writer.bytes.data(), writer.bytes.size()), writer.bytes.size());
        EXPECT_EQ(sink.events, GetParam().events) << "references " << references;
    }
}

// CaseName() turns each case into a test name, and GoogleTest requires these names to be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(NativeNolt, StreamRoundTrips, ::testing::ValuesIn(kStreams), CaseName());

}
}
