// telemetryMessage.h: the common ground of the telemetry message objects.
#pragma once

#include "telemetry/decoding/NativeObject.h"

#include <optional>
#include <string>

namespace telemetry {

// The text of an optional string member; null when it has none.
inline const char* textOrNull(const std::optional<std::string>& text)
{
    return text ? text->c_str() : nullptr;
}

// Message objects are transient: writers never record them, so they may live on the stack.
class telemetryMessage : public NativeNolt::NativeObject {
public:
    bool isTransient() const override { return true; }
};

}
