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

namespace telemetry {

using namespace NativeNolt;

namespace {

constexpr uint32_t kOutputCapacity = 1024;
constexpr uint32_t kInputCapacity = 20480;

struct ToRequestListener {
    RequestListener& listener;
    int32_t id;

    void operator()(bool value) { listener.onBoolean(id, value); }
    void operator()(int32_t value) { listener.onInteger(id, value); }
    void operator()(double value) { listener.onDouble(id, value); }
    void operator()(const char* value) { listener.onString(id, value); }
    void operator()(NoltXML* value) { listener.onXML(id, value); }
    void operator()(NoltDate* value) { listener.onDate(id, value); }
    void operator()(NoltArray* value) { listener.onArray(id, value); }
    void operator()(NativeObject* value) { listener.onObject(id, value); }
    void operator()(NoltBuffer* value) { listener.onByteArray(id, value); }
    void operator()(NoltTypedArray<int32_t>* value) { listener.onIntVector(id, value); }
    void operator()(NoltTypedArray<uint32_t>* value) { listener.onUintVector(id, value); }
    void operator()(NoltTypedArray<double>* value) { listener.onDoubleVector(id, value); }
    void operator()(NoltTypedArray<NoltArray*>* value) { listener.onObjectVector(id, value); }
    void operator()(NoltDictionary* value) { listener.onDictionary(id, value); }
};

struct ToMetricListener {
    MetricListener& listener;
    const char* name;

    void operator()(bool value) { listener.onBoolean(name, value); }
    void operator()(int32_t value) { listener.onInteger(name, value); }
    void operator()(double value) { listener.onDouble(name, value); }
    void operator()(const char* value) { listener.onString(name, value); }
    void operator()(NoltXML* value) { listener.onXML(name, value); }
    void operator()(NoltDate* value) { listener.onDate(name, value); }
    void operator()(NoltArray* value) { listener.onArray(name, value); }
    void operator()(NativeObject* value) { listener.onObject(name, value); }
    void operator()(NoltBuffer* value) { listener.onByteArray(name, value); }
    void operator()(NoltTypedArray<int32_t>* value) { listener.onIntVector(name, value); }
    void operator()(NoltTypedArray<uint32_t>* value) { listener.onUintVector(name, value); }
    void operator()(NoltTypedArray<double>* value) { listener.onDoubleVector(name, value); }
    void operator()(NoltTypedArray<NoltArray*>* value) { listener.onObjectVector(name, value); }
    void operator()(NoltDictionary*) {}
};

const char* nameOf(const std::optional<std::string>& name)
{
    return name ? name->c_str() : nullptr;
}

}

// The context with its tables and class list, and the buffered output and input over it.
struct RequestReplyChannel::Connection : DataOutputSink {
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

void RequestReplyChannel::reset(bool recreate)
{
    if (connection_) {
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
    reset(connected_);
}

template <typename T>
bool RequestReplyChannel::sendRequest(const char* method, T params, std::unique_ptr<RequestListener> listener)
{
    if (!connected_ || !connection_)
        return false;
    const int32_t id = nextRequestId_++;
    telemetryRequest<T> request(method, params, id);
    connection_->output.writeObject(&request);
    connection_->output.flush();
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
    ++dispatching_;
    connection_->input.feed(bytes, length);
    --dispatching_;
    dispatch();
}

void RequestReplyChannel::dispatch()
{
    ++dispatching_;
    Connection* connection = connection_.get();
    while (connection && connection == connection_.get() && connection->input.available() > 0) {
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
    const NativeClassInfo& info = message.classInfo();
    if (&info == &TelemetryClassRegistry::response()) {
        handleResponse(static_cast<telemetryResponse&>(message));
    } else if (&info == &TelemetryClassRegistry::time()) {
        auto& time = static_cast<TimeDeltaMetric&>(message);
        if (metricListener_)
            metricListener_->onTime(nameOf(time.name()), time.delta());
    } else if (&info == &TelemetryClassRegistry::span()) {
        auto& span = static_cast<SpanMetric&>(message);
        if (metricListener_)
            metricListener_->onSpan(nameOf(span.name()), span.span(), span.delta());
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
    std::unique_ptr<RequestListener> listener = std::move(pending->second);
    pending_.erase(pending);
    if (!listener)
        return;
    if (NoltArray* result = response.result()) {
        visitBoxedValue(*result, ToRequestListener{*listener, response.id()});
    } else if (NativeObject* error = response.error()) {
        if (auto* known = dynamic_cast<telemetryError*>(error))
            listener->onError(response.id(), known->code(), nameOf(known->message()), known->data());
        else
            listener->onError(response.id(), 0, nullptr, nullptr);
    } else {
        listener->onString(response.id(), nullptr);
    }
}

void RequestReplyChannel::handleValue(telemetryValue& value)
{
    if (!metricListener_)
        return;
    const char* name = nameOf(value.name());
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
        metricListener_->onString(name, nameOf(value.stringValue()));
        break;
    case telemetryValue::Kind::holder:
        if (NoltArray* holder = value.holder())
            visitBoxedValue(*holder, ToMetricListener{*metricListener_, name});
        else
            metricListener_->onString(name, nullptr);
        break;
    case telemetryValue::Kind::none:
        break;
    }
}

}
