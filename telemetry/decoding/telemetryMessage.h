// telemetryMessage.h: the common ground of the telemetry message objects.
#pragma once

#include "telemetry/decoding/NativeObject.h"

namespace telemetry {

// Message objects are transient: writers never record them, so they may live on the stack.
class telemetryMessage : public NativeNolt::NativeObject {
public:
    bool isTransient() const override { return true; }
};

}
