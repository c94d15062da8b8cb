// RequestReplyChannel.h: numbered requests to a runtime, and the replies and metrics it sends back.
#pragma once

#include "telemetry/decoding/MetricListener.h"
#include "telemetry/decoding/RequestListener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace NativeNolt {
class NativeObject;
class NoltArray;
}

namespace telemetry {

class telemetryResponse;
class telemetryValue;

// The embedder moves the bytes: send() carries requests out, incomingBytes() brings replies in.
// Closed until opened with setClosed(false); every open or close forgets the pending requests.
class RequestReplyChannel {
public:
    RequestReplyChannel();
    virtual ~RequestReplyChannel();
    RequestReplyChannel(const RequestReplyChannel&) = delete;
    RequestReplyChannel& operator=(const RequestReplyChannel&) = delete;

    virtual void send(const uint8_t* bytes, uint32_t length) = 0;

    void reset(bool recreate);
    void close();
    void setClosed(bool closed);
    bool isConnected() const { return connected_; }
    void setMetricListener(MetricListener* listener) { metricListener_ = listener; }

    // Each returns false, writing nothing, while the channel is closed.
    bool enableMetric(const char* name, std::unique_ptr<RequestListener> listener);
    bool disableMetric(const char* name, std::unique_ptr<RequestListener> listener);
    bool queryMetric(const char* name, std::unique_ptr<RequestListener> listener);
    bool getBufferLength(std::unique_ptr<RequestListener> listener);
    bool setBufferLength(int32_t length, std::unique_ptr<RequestListener> listener);
    bool setSpanThreshold(int32_t threshold, std::unique_ptr<RequestListener> listener);
    bool getSnapshot(std::unique_ptr<RequestListener> listener);
    bool getDisplayList(std::unique_ptr<RequestListener> listener);
    bool request(const char* method, NativeNolt::NoltArray* params, std::unique_ptr<RequestListener> listener);

    void incomingBytes(bool closed, const uint8_t* bytes, uint32_t length);
    // Reads and hands on every complete message the input holds.
    void dispatch();

    size_t pendingRequests() const { return pending_.size(); }

private:
    struct Connection;

    template <typename T>
    bool sendRequest(const char* method, T params, std::unique_ptr<RequestListener> listener);
    void handle(NativeNolt::NativeObject& message);
    void handleResponse(telemetryResponse& response);
    void handleValue(telemetryValue& value);

    std::unique_ptr<Connection> connection_;
    std::vector<std::unique_ptr<Connection>> retired_;
    int32_t dispatching_ = 0;
    MetricListener* metricListener_ = nullptr;
    std::map<int32_t, std::unique_ptr<RequestListener>> pending_;
    int32_t nextRequestId_ = 1;
    bool connected_ = false;
};

}
