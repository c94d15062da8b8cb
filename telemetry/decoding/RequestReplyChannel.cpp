// RequestReplyChannel.cpp: writing requests, and dispatching replies and metrics to listeners.
#include "telemetry/decoding/RequestReplyChannel.h"

#include "telemetry/decoding/BoxedValueDispatch.h"
#include "telemetry/decoding/ClassListImpl.h"
#include "telemetry/decoding/DataInputBuffer.h"
#include "telemetry/decoding/DataOutputBuffer.h"
#include "telemetry/decoding/NativeNoltContext.h"
#include "telemetry/decoding/NoltObjectStore.h"
#include "telemetry/decoding/ReferenceTable.h"
#include "telemetry/decoding/SpanMetric.h"
#include "telemetry/decoding/TelemetryClassRegistry.h"
#include "telemetry/decoding/TimeDeltaMetric.h"
#include "telemetry/decoding/telemetryError.h"
#include "telemetry/decoding/telemetryRequest.h"
#include "telemetry/decoding/telemetryResponse.h"
#include "telemetry/decoding/telemetryValue.h"

#include <iostream>
#include <type_traits>

namespace telemetry {

using namespace NativeNolt;

namespace {

// Sends numbered requests over a connection and routes what comes back: a response goes to the
// listener waiting under its id, a metric to the one metric listener. Incoming bytes are fed to
// the connection's input, dispatch() reads whole messages from it, and handle() sorts them by
// class. Listeners may call back into the channel, even to close it, so the depth in dispatching_
// decides when a replaced connection can be destroyed. Requests need an open connection, which
// setClosed(false) creates.
constexpr uint32_t kOutputCapacity = 1024;
constexpr uint32_t kInputCapacity = 20480;

// Hands a boxed value to the listener operation of its type, under the request id or metric name.
template <typename Listener, typename Key>
struct ToListener {
    Listener& listener;
    Key key;

    void operator()(bool value) { listener.onBoolean(key, value); }
    void operator()(int32_t value) { listener.onInteger(key, value); }
    void operator()(double value) { listener.onDouble(key, value); }
    void operator()(const char* value) { listener.onString(key, value); }
    void operator()(NoltXML* value) { listener.onXML(key, value); }
    void operator()(NoltDate* value) { listener.onDate(key, value); }
    void operator()(NoltArray* value) { listener.onArray(key, value); }
    void operator()(NativeObject* value) { listener.onObject(key, value); }
    void operator()(NoltBuffer* value) { listener.onByteArray(key, value); }
    void operator()(NoltTypedArray<int32_t>* value) { listener.onIntVector(key, value); }
    void operator()(NoltTypedArray<uint32_t>* value) { listener.onUintVector(key, value); }
    void operator()(NoltTypedArray<double>* value) { listener.onDoubleVector(key, value); }
    void operator()(NoltTypedArray<NoltArray*>* value) { listener.onObjectVector(key, value); }
    // A metric listener takes no dictionaries.
    void operator()(NoltDictionary* value)
    {
        // The discarded branch is not instantiated, so a metric listener needs no onDictionary();
        // a dictionary sent as a metric value is dropped.
        if constexpr (std::is_same_v<Listener, RequestListener>)
            listener.onDictionary(key, value);
    }
};

}

// The context with its tables and class list, and the buffered output and input over it.
struct RequestReplyChannel::Connection : DataOutputSink {
    // The input's callback leads back to dispatch(), so messages can be handled while feed() is
    // still running.
    explicit Connection(RequestReplyChannel& owner)
        : channel(owner), output(&context, *this, kOutputCapacity),
          input(&context, kInputCapacity, [&owner] { owner.dispatch(); })
    {
        context.referenceTable = &references;
        context.objectStore = &store;
        context.classList = &classes;
        TelemetryClassRegistry::registerReadable(classes);
    }

    void take(const uint8_t* bytes, uint32_t length) override { channel.send(bytes, length); }

    RequestReplyChannel& channel;
    ReferenceTable references;
    NoltObjectStore store;
    ClassListImpl classes;
    // Must stay declared before output and input, which are built with its address and, being
    // destroyed in reverse order, go before it.
    NativeNoltContext context;
    DataOutputBuffer output;
    DataInputBuffer input;
};

RequestReplyChannel::RequestReplyChannel() = default;

RequestReplyChannel::~RequestReplyChannel()
{
    connected_ = false;
    reset(false);
}

// Drops the connection with its reference tables, and deletes the waiting listeners without
// calling them. The request counter is left alone, so a new connection does not start again with
// ids already used.
void RequestReplyChannel::reset(bool recreate)
{
    if (connection_) {
        // Inside a dispatch the connection's input is still in use further up the stack, so the
        // connection is parked in retired_ until the outermost dispatch() ends.
        if (dispatching_ > 0)
            retired_.push_back(std::move(connection_));
        connection_.reset();
    }
    pending_.clear();
    if (recreate)
        connection_ = std::make_unique<Connection>(*this);
}

void RequestReplyChannel::close()
{
    connected_ = false;
    reset(false);
}

void RequestReplyChannel::setClosed(bool closed)
{
    connected_ = !closed;
    // Opening also drops the old connection first, so each opening starts with empty tables and no
    // waiting listeners.
    reset(connected_);
}

// T is the type of the single parameter: text, an integer or an array. On false nothing was sent,
// and the listener, owned by this call, is deleted without being called.
template <typename T>
bool RequestReplyChannel::sendRequest(const char* method, T params, std::unique_ptr<RequestListener> listener)
{
    if (!connected_ || !connection_)
        return false;
    const int32_t id = nextRequestId_++;
    telemetryRequest<T> request(method, params, id);
    connection_->output.writeObject(&request);
    connection_->output.flush();
    // A null listener is stored as well, so that its reply is recognised and quietly dropped
    // instead of being reported as unknown.
    pending_[id] = std::move(listener);
    return true;
}

bool RequestReplyChannel::enableMetric(const char* name, std::unique_ptr<RequestListener> listener)
{
    return sendRequest(".metric.enable", name, std::move(listener));
}

bool RequestReplyChannel::disableMetric(const char* name, std::unique_ptr<RequestListener> listener)
{
    return sendRequest(".metric.disable", name, std::move(listener));
}

bool RequestReplyChannel::queryMetric(const char* name, std::unique_ptr<RequestListener> listener)
{
    return sendRequest(".metric.isEnabled", name, std::move(listener));
}

bool RequestReplyChannel::getBufferLength(std::unique_ptr<RequestListener> listener)
{
    // A bare nullptr would make T std::nullptr_t; the cast selects the same const char* request
    // that carries metric names, here with no text.
    return sendRequest(".bufferLength.get", static_cast<const char*>(nullptr), std::move(listener));
}

bool RequestReplyChannel::setBufferLength(int32_t length, std::unique_ptr<RequestListener> listener)
{
    return sendRequest(".bufferLength.set", length, std::move(listener));
}

bool RequestReplyChannel::setSpanThreshold(int32_t threshold, std::unique_ptr<RequestListener> listener)
{
    return sendRequest(".spanThreshold.set", threshold, std::move(listener));
}

bool RequestReplyChannel::getSnapshot(std::unique_ptr<RequestListener> listener)
{
    return sendRequest(".snapshot.get", static_cast<const char*>(nullptr), std::move(listener));
}

bool RequestReplyChannel::getDisplayList(std::unique_ptr<RequestListener> listener)
{
    return sendRequest(".displayList.get", static_cast<const char*>(nullptr), std::move(listener));
}

// The general form: the caller names the method and packs its arguments into an array.
bool RequestReplyChannel::request(const char* method, NoltArray* params, std::unique_ptr<RequestListener> listener)
{
    return sendRequest(method, params, std::move(listener));
}

void RequestReplyChannel::incomingBytes(bool closed, const uint8_t* bytes, uint32_t length)
{
    if (closed) {
        close();
        return;
    }
    if (!connection_)
        return;
    // Keeps the depth above zero while feed() runs. A dispatch() called from inside it goes from 1
    // to 2 and back to 1, so it cannot free a connection whose feed() has yet to return.
    ++dispatching_;
    connection_->input.feed(bytes, length);
    --dispatching_;
    // Handles messages the callback left unread; at depth zero it also frees the connections
    // retired during feed().
    dispatch();
}

void RequestReplyChannel::dispatch()
{
    ++dispatching_;
    Connection* connection = connection_.get();
    // A listener may have replaced the connection during handle(), and the old one's remaining
    // messages must then not be read. The retired connection still occupies its memory, so a new
    // one cannot have the same address and pass the comparison.
    while (connection && connection == connection_.get() && connection->input.available() > 0) {
        // Held until handle() returns, which keeps the message alive while listeners use the
        // values lent from it.
        RCRef<NativeObject> message;
        if (!connection->input.readMessage(message))
            break;
        handle(*message);
    }
    if (--dispatching_ == 0)
        retired_.clear();
}

void RequestReplyChannel::handle(NativeObject& message)
{
    // Classes are told apart by the address of their class info, so each static_cast below relies
    // on the registry giving one info object to exactly that class.
    const NativeClassInfo& info = message.classInfo();
    if (&info == &TelemetryClassRegistry::response()) {
        handleResponse(static_cast<telemetryResponse&>(message));
    } else if (&info == &TelemetryClassRegistry::time()) {
        auto& time = static_cast<TimeDeltaMetric&>(message);
        if (metricListener_)
            metricListener_->onTime(textOrNull(time.name()), time.delta());
    } else if (&info == &TelemetryClassRegistry::span()) {
        auto& span = static_cast<SpanMetric&>(message);
        if (metricListener_)
            metricListener_->onSpan(textOrNull(span.name()), span.span(), span.delta());
    } else if (&info == &TelemetryClassRegistry::value()) {
        handleValue(static_cast<telemetryValue&>(message));
    } else {
        std::cout << "NATIVE_TELEMETRY::DEBUG:: " << "Unknown Native Object received. Ignoring\n";
    }
}

void RequestReplyChannel::handleResponse(telemetryResponse& response)
{
    auto pending = pending_.find(response.id());
    if (pending == pending_.end() || response.id() < 0) {
        std::cout << "NATIVE_TELEMETRY::ERROR:: "
                  << "No Listeners registered with the request or invalid request id\n";
        return;
    }
    // Taken out of the map before the call, because the listener may send another request or close
    // the channel, and clearing pending_ would otherwise delete it while it runs.
    std::unique_ptr<RequestListener> listener = std::move(pending->second);
    pending_.erase(pending);
    if (!listener)
        return;
    // A result wins over an error if both are present. An integer 40 boxed in the reply to request
    // 7 arrives as onInteger(7, 40).
    if (NoltArray* result = response.result()) {
        visitBoxedValue(*result, ToListener<RequestListener, int32_t>{*listener, response.id()});
    } else if (NativeObject* error = response.error()) {
        // An error object of another class is still reported, with code 0 and no message or data.
        if (auto* known = dynamic_cast<telemetryError*>(error))
            listener->onError(response.id(), known->code(), textOrNull(known->message()), known->data());
        else
            listener->onError(response.id(), 0, nullptr, nullptr);
    } else {
        // Neither result nor error: the listener is told with a null string, so it does not wait
        // in vain.
        listener->onString(response.id(), nullptr);
    }
}

void RequestReplyChannel::handleValue(telemetryValue& value)
{
    if (!metricListener_)
        return;
    // Borrowed from the message, so a listener that needs the name later must copy it.
    const char* name = textOrNull(value.name());
    switch (value.kind()) {
    case telemetryValue::Kind::boolean:
        metricListener_->onBoolean(name, value.booleanValue());
        break;
    case telemetryValue::Kind::integer:
        metricListener_->onInteger(name, value.integerValue());
        break;
    case telemetryValue::Kind::doubleValue:
        metricListener_->onDouble(name, value.doubleValue());
        break;
    case telemetryValue::Kind::string:
        metricListener_->onString(name, textOrNull(value.stringValue()));
        break;
    case telemetryValue::Kind::holder:
        // The types without a kind of their own come boxed in an array; a missing array is
        // reported as a null string.
        if (NoltArray* holder = value.holder())
            visitBoxedValue(*holder, ToListener<MetricListener, const char*>{*metricListener_, name});
        else
            metricListener_->onString(name, nullptr);
        break;
    case telemetryValue::Kind::none:
        break;
    }
}

}
