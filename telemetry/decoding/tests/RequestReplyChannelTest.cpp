// RequestReplyChannelTest.cpp: the channel against a small fake runtime over a socket pair.
#include "support/NativeNoltTestKit.h"

#include "telemetry/decoding/AnyObject.h"
#include "telemetry/decoding/DataInputBuffer.h"
#include "telemetry/decoding/DataOutputBuffer.h"
#include "telemetry/decoding/NoltArray.h"
#include "telemetry/decoding/RequestReplyChannel.h"
#include "telemetry/decoding/TelemetryClassRegistry.h"
#include "telemetry/decoding/telemetryError.h"
#include "telemetry/decoding/telemetryResponse.h"
#include "telemetry/decoding/telemetryValue.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/local/connect_pair.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace telemetry::testing {
namespace {

using namespace NativeNolt;
using Socket = boost::asio::local::stream_protocol::socket;

// Runs a request channel against a fake runtime over a connected socket pair. A call on the
// channel writes a request into its socket; the runtime decodes it at the other end, and the test
// answers with a message that carries the same id. The channel is then fed the reply bytes and
// calls the listener registered for that id, which notes the call as text for the test to compare.
// Reads take only the bytes already waiting, so one side has to send before the other receives.
Bytes receiveAvailable(Socket& socket)
{
    Bytes bytes(socket.available());
    if (!bytes.empty())
        boost::asio::read(socket, boost::asio::buffer(bytes));
    return bytes;
}

// The channel's end: sends into its socket and takes replies from it in pieces of a chosen size.
class SocketChannel : public RequestReplyChannel {
public:
    explicit SocketChannel(Socket& socket) : socket_(socket) {}

    // Returns once all bytes are written, so the runtime can read the request straight after the
    // call that made it.
    void send(const uint8_t* bytes, uint32_t length) override
    {
        boost::asio::write(socket_, boost::asio::buffer(bytes, length));
    }

    // Takes what has arrived and passes it on in chunks: 10 bytes with a piece of 3 become 3, 3, 3
    // and 1. The piece must be above zero, or the loop would not advance.
    void receive(size_t piece)
    {
        const Bytes bytes = receiveAvailable(socket_);
        for (size_t at = 0; at < bytes.size(); at += piece) {
            const size_t length = std::min(piece, bytes.size() - at);
            // False says that the connection is still open; true reports its end, as the closing
            // test does.
            incomingBytes(false, bytes.data() + at, static_cast<uint32_t>(length));
        }
    }

private:
    Socket& socket_;
};

struct Request {
    std::string method;
    int32_t id = -1;
};

// Reads requests as objects of an unknown class and writes replies with tables that run on.
class FakeRuntime : public DataOutputSink {
public:
    explicit FakeRuntime(Socket& socket)
        : socket_(socket), output_(&context_.context, *this, 64), input_(&context_.context, 1024, nullptr)
    {
    }

    // Decodes the bytes waiting in the socket and returns one entry for each complete message, in
    // the order of arrival.
    std::vector<Request> receiveRequests()
    {
        const Bytes bytes = receiveAvailable(socket_);
        input_.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
        std::vector<Request> requests;
        RCRef<NativeObject> message;
        while (input_.readMessage(message)) {
            // The cast to a reference throws std::bad_cast for a message of another type, so a
            // wrongly decoded request ends the test at this point.
            auto& request = dynamic_cast<AnyObject&>(*message);
            EXPECT_EQ(request.className(), ".request");
            EXPECT_EQ(request.names(), (std::vector<std::string>{"method", "params", "id"}));
            // The values come in the order of the names, so params has to be skipped before the id
            // can be read.
            NativeObjectInput& values = request.values().values();
            std::optional<std::string> method;
            Request read;
            values.readString(method);
            values.skipValue();
            values.readInt(read.id);
            read.method = method.value_or("");
            requests.push_back(read);
        }
        return requests;
    }

    // Wraps a single value in an array object, because a response takes its result as an object
    // and cannot be given a bare integer or boolean.
    template <typename Write>
    RCRef<NoltArray> box(Write&& write)
    {
        auto boxed = makeRC<NoltArray>(context_.context, false);
        boxed->add(std::forward<Write>(write));
        return boxed;
    }

    void reply(NativeObject& message)
    {
        output_.writeObject(&message);
        // Without the flush, the end of a short reply could stay in the buffer and the channel
        // would find nothing to receive.
        output_.flush();
    }

    // Called by output_ with encoded bytes, which go straight to the socket.
    void take(const uint8_t* bytes, uint32_t length) override
    {
        boost::asio::write(socket_, boost::asio::buffer(bytes, length));
    }

    NativeNoltContext& context() { return context_.context; }

private:
    Socket& socket_;
    // Declared before the two buffers: they are constructed with its context and have to be
    // destroyed before it.
    TestContext context_;
    DataOutputBuffer output_;
    DataInputBuffer input_;
};

// A ".response" whose result is written in place, so that references inside it stay references.
class InPlaceResponse : public telemetryMessage {
public:
    // Keeps a plain pointer to the result, so the caller must hold the object until the message
    // has been written.
    InPlaceResponse(NativeObject* result, int32_t id) : result_(result), id_(id) {}

    const NativeClassInfo& classInfo() const override { return TelemetryClassRegistry::response(); }
    // The number and order of the values must match the members that the class description lists;
    // the null fills the place between the result and the id.
    void writeMembers(NativeObjectOutput& output) override
    {
        output.writeObject(result_);
        output.writeNull();
        output.writeInt(id_);
    }
    // Left empty because the tests only ever write this message.
    void readMember(NativeObjectInput&, std::string_view) override {}

private:
    NativeObject* result_;
    int32_t id_;
};

// Kept apart from the listeners, whose ownership passes to the channel, so that a test can still
// read the calls after a listener is gone.
struct Recorded {
    std::vector<std::string> calls;
};

class RecordingListener : public RequestListener {
public:
    explicit RecordingListener(Recorded& recorded) : recorded_(recorded) {}

    void onInteger(int32_t id, int32_t value) override { note(id, "integer " + std::to_string(value)); }
    void onBoolean(int32_t id, bool value) override { note(id, value ? "true" : "false"); }
    // The null check comes first because a std::string must not be built from a null pointer.
    void onString(int32_t id, const char* value) override { note(id, value ? "string " + std::string(value) : "null"); }
    void onError(int32_t id, int32_t code, const char* message, NoltArray*) override
    {
        note(id, "error " + std::to_string(code) + " " + (message ? message : "-"));
    }
    // Describes an object by its class, its member names and, if its first value is itself an
    // object of unknown class, that object's class. A pair of class P whose x holds another pair
    // becomes "object P x y > P".
    void onObject(int32_t id, NativeObject* value) override
    {
        auto* any = dynamic_cast<AnyObject*>(value);
        std::string text = "object " + (any ? any->className() : std::string("?"));
        if (any) {
            for (const std::string& name : any->names())
                text += " " + name;
            RCRef<NativeObject> inner;
            if (any->values().values().readObject(inner) && dynamic_cast<AnyObject*>(inner.get()))
                text += " > " + static_cast<AnyObject*>(inner.get())->className();
        }
        note(id, text);
    }
    void onUintVector(int32_t id, NoltTypedArray<uint32_t>* value) override
    {
        note(id, "uints " + std::to_string(value->length()));
    }

private:
    void note(int32_t id, const std::string& what) { recorded_.calls.push_back(std::to_string(id) + ": " + what); }

    Recorded& recorded_;
};

class RequestReplyChannelTest : public ::testing::Test {
protected:
    RequestReplyChannelTest()
    {
        boost::asio::local::connect_pair(channelSocket, runtimeSocket);
        // A closed channel refuses requests, so it has to be opened before a test makes one.
        channel.setClosed(false);
    }

    std::unique_ptr<RequestListener> listener() { return std::make_unique<RecordingListener>(recorded); }

    // Comes first because both sockets are constructed on it; the channel and the runtime in turn
    // hold references to the sockets above them.
    boost::asio::io_context io;
    Socket channelSocket{io};
    Socket runtimeSocket{io};
    SocketChannel channel{channelSocket};
    FakeRuntime runtime{runtimeSocket};
    Recorded recorded;
};

TEST_F(RequestReplyChannelTest, RepliesReachTheListenerOfTheirRequestWhateverTheyAreCutInto)
{
    // The same three requests are answered with the replies cut into single bytes, into threes and
    // in one large piece. The channel has to keep an unfinished message between calls and find
    // several messages within one call.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{1000}}) {
        recorded.calls.clear();
        ASSERT_TRUE(channel.setBufferLength(100, listener()));
        ASSERT_TRUE(channel.queryMetric(".gc", listener()));
        ASSERT_TRUE(channel.getSnapshot(listener()));
        const std::vector<Request> requests = runtime.receiveRequests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[0].method, ".bufferLength.set");
        EXPECT_EQ(requests[1].method, ".metric.isEnabled");
        EXPECT_EQ(requests[2].method, ".snapshot.get");
        // Ids are consecutive in the order of the calls, which is what lets a reply find its
        // listener.
        EXPECT_EQ(requests[1].id, requests[0].id + 1);

        telemetryResponse integer;
        integer.setId(requests[0].id);
        // The box lives only until the end of this statement, so the response must hold its own
        // reference to it.
        integer.setResult(runtime.box([](NativeObjectOutput& out) { out.writeInt(100); }).get());
        telemetryResponse boolean;
        boolean.setId(requests[1].id);
        boolean.setResult(runtime.box([](NativeObjectOutput& out) { out.writeBoolean(true); }).get());
        auto error = makeRC<telemetryError>();
        error->setCode(3);
        error->setMessage(std::string("no snapshot"));
        telemetryResponse failed;
        failed.setId(requests[2].id);
        failed.setError(error.get());
        runtime.reply(integer);
        runtime.reply(boolean);
        runtime.reply(failed);
        channel.receive(piece);

        const std::vector<std::string> expected = {std::to_string(requests[0].id) + ": integer 100",
            std::to_string(requests[1].id) + ": true", std::to_string(requests[2].id) + ": error 3 no snapshot"};
        EXPECT_EQ(recorded.calls, expected) << "pieces of " << piece;
        // An error reply settles its request just as a result does.
        EXPECT_EQ(channel.pendingRequests(), 0u);
    }
}

TEST_F(RequestReplyChannelTest, CyclicObjectsInRepliesAreDeliveredAndFreedAtEveryCut)
{
    for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{4096}}) {
        recorded.calls.clear();
        ASSERT_TRUE(channel.getDisplayList(listener()));
        const std::vector<Request> requests = runtime.receiveRequests();
        ASSERT_EQ(requests.size(), 1u);
        auto parent = makeRC<TestPair>();
        auto child = makeRC<TestPair>();
        // The two pairs refer to each other, so the reply points back to an object that is still
        // being read when the reference arrives, at whatever byte the stream is cut.
        parent->x = child;
        child->x = parent;
        InPlaceResponse response(parent.get(), requests[0].id);
        runtime.reply(response);
        // Two pairs that hold each other would stay alive, so the test breaks its own cycle to
        // keep them out of the alive count checked at the end.
        parent->x.reset();
        child->x.reset();
        channel.receive(piece);
        EXPECT_EQ(recorded.calls, std::vector<std::string>{std::to_string(requests[0].id) + ": object P x y > P"})
            << "pieces of " << piece;
    }
    EXPECT_EQ(TestPair::alive(), 0);
}

TEST_F(RequestReplyChannelTest, UnknownIdsAndObjectsAreIgnoredAndEmptyResultsGiveNull)
{
    ASSERT_TRUE(channel.getBufferLength(listener()));
    const std::vector<Request> requests = runtime.receiveRequests();
    ASSERT_EQ(requests.size(), 1u);
    telemetryResponse stranger;
    // Only one request is pending, so this id belongs to none.
    stranger.setId(requests[0].id + 50);
    auto unknown = makeRC<TestRecord>(1, 2, 3);
    // A response with neither result nor error reaches the listener through onString with a null
    // pointer, which is noted as "null".
    telemetryResponse empty;
    empty.setId(requests[0].id);
    runtime.reply(stranger);
    runtime.reply(*unknown);
    runtime.reply(empty);
    ::testing::internal::CaptureStdout();
    channel.receive(4096);
    // The two messages that reach no listener leave their trace only on standard output, hence the
    // capture around receive.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("NATIVE_TELEMETRY::ERROR:: No Listeners registered with the request or invalid request id\n"),
        std::string::npos);
    EXPECT_NE(printed.find("NATIVE_TELEMETRY::DEBUG:: Unknown Native Object received. Ignoring\n"), std::string::npos);
    EXPECT_EQ(recorded.calls, std::vector<std::string>{std::to_string(requests[0].id) + ": null"});
}

TEST_F(RequestReplyChannelTest, ClosingForgetsPendingRequestsAndRefusesNewOnes)
{
    ASSERT_TRUE(channel.getSnapshot(listener()));
    EXPECT_EQ(channel.pendingRequests(), 1u);
    // Reports the end of the connection without any bytes. The pending request is dropped and its
    // listener will not be called.
    channel.incomingBytes(true, nullptr, 0);
    EXPECT_FALSE(channel.isConnected());
    EXPECT_EQ(channel.pendingRequests(), 0u);
    EXPECT_FALSE(channel.enableMetric(".gc", listener()));
    // Takes the first request out of the socket, so that the empty socket checked below proves
    // that the refused call sent nothing.
    runtime.receiveRequests();
    EXPECT_EQ(channelSocket.available(), 0u);
    EXPECT_EQ(runtimeSocket.available(), 0u);
}

TEST_F(RequestReplyChannelTest, BadDataAbandonsTheInputButNotTheChannel)
{
    ASSERT_TRUE(channel.getSnapshot(listener()));
    const Bytes bad = hex("0A 00");
    // The failure to decode stays inside this call: the channel remains open and can still send,
    // so the runtime receives the requests made before and after the bad bytes.
    channel.incomingBytes(false, bad.data(), 2);
    EXPECT_TRUE(channel.isConnected());
    EXPECT_TRUE(channel.getSnapshot(listener()));
    EXPECT_EQ(runtime.receiveRequests().size(), 2u);
}

// Lets the metric listener note null names and values, which could not be turned into a
// std::string directly.
std::string text(const char* value)
{
    return value ? value : "null";
}

class RecordingMetrics : public MetricListener {
public:
    void onSpan(const char* name, uint64_t span, uint64_t delta) override
    {
        calls.push_back("span " + text(name) + " " + std::to_string(span) + " " + std::to_string(delta));
    }
    void onTime(const char* name, uint64_t delta) override
    {
        calls.push_back("time " + text(name) + " " + std::to_string(delta));
    }
    void onInteger(const char* name, int32_t value) override
    {
        calls.push_back("integer " + text(name) + " " + std::to_string(value));
    }
    void onString(const char* name, const char* value) override
    {
        calls.push_back("string " + text(name) + " " + text(value));
    }
    void onUintVector(const char* name, NoltTypedArray<uint32_t>* value) override
    {
        // Notes the second element, so the test shows that the contents arrived and not just the
        // length.
        calls.push_back("uints " + text(name) + " " + std::to_string(value->at(1)));
    }

    std::vector<std::string> calls;
};

TEST_F(RequestReplyChannelTest, MetricsGoToTheMetricListener)
{
    RecordingMetrics metrics;
    // The channel is given a plain pointer, so the listener must outlive the bytes fed in below.
    channel.setMetricListener(&metrics);
    // These messages answer no request and go to the metric listener instead. Only the first
    // spells out the name 'f', yet the second is expected as "time f", so the string table has to
    // run on from one message to the next.
    const Bytes bytes = hex(
        "0A 33 0B '.span' 09 'name' 09 'span' 0B 'delta' 06 03 'f' 04 05 04 06 "
        "0A 23 0B '.time' 02 06 06 08 05 41 F0 00 00 00 00 00 00 "
        "0A 23 0D '.value' 02 0B 'value' 06 03 'v' 04 7F "
        "0A 09 06 10 01 "
        "0A 09 06 10 0E 05 00 00 00 00 01 00 00 00 02");
    channel.incomingBytes(false, bytes.data(), static_cast<uint32_t>(bytes.size()));
    const std::vector<std::string> expected = {
        "span f 5 6", "time f 4294967296", "integer v 127", "string v null", "uints v 2"};
    EXPECT_EQ(metrics.calls, expected);
}

}
}
