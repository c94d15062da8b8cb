// The targets of whole browser messages: the top level of the stream and one message object.
#pragma once

#include "telemetry/capture/browser/MapParserTarget.h"

namespace telemetry {

// Bottom of the stack: each top-level object is a message.
class TopLevelParserTarget final : public IJsonParserTarget {
public:
    using IJsonParserTarget::IJsonParserTarget;
    void startMap() override;
};

// One message: its "method" chooses the target of its "params"; its "result" or "error" answers a
// request; the objects of its "traceEvents" array are trace events.
class MessageParserTarget final : public ArrayTrackingMapParserTarget {
public:
    using ArrayTrackingMapParserTarget::ArrayTrackingMapParserTarget;
    void string(std::string_view text) override;
    void number(std::string_view text) override;
    void startMap() override;
    void endMap() override;

private:
    uint32_t method_ = 0;
    int32_t id_ = 0;  // 0: none read
};

}
