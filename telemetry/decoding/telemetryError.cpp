// telemetryError.cpp: reading and writing ".error" members.
#include "telemetry/decoding/telemetryError.h"

#include "telemetry/decoding/NativeObjectInput.h"
#include "telemetry/decoding/NativeObjectOutput.h"
#include "telemetry/decoding/TelemetryClassRegistry.h"

namespace telemetry {

const NativeNolt::NativeClassInfo& telemetryError::classInfo() const
{
    return TelemetryClassRegistry::error();
}

void telemetryError::writeMembers(NativeNolt::NativeObjectOutput& output)
{
    output.writeInt(code_);
    output.writeString(message_ ? message_->c_str() : nullptr);
    output.writeArray(data_.get());
}

void telemetryError::readMember(NativeNolt::NativeObjectInput& input, std::string_view member)
{
    if (member == "code") {
        input.readInt(code_);
    } else if (member == "message") {
        std::optional<std::string> value;
        if (input.readString(value))
            message_ = std::move(value);
    } else if (member == "data") {
        NativeNolt::RCRef<NativeNolt::NoltArray> value;
        if (input.readArray(value))
            data_ = std::move(value);
    } else {
        input.skipValue();
    }
}

}
