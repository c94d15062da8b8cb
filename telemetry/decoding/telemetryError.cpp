// telemetryError.cpp: reading and writing ".error" members.
#include "telemetry/decoding/telemetryError.h"

#include "telemetry/decoding/NativeObjectInput.h"
#include "telemetry/decoding/NativeObjectOutput.h"
#include "telemetry/decoding/TelemetryClassRegistry.h"

namespace telemetry {

// Writes code, message and data in that fixed order without passing names, while reading matches
// members by name in any order. Members that do not occur keep their current values.
const NativeNolt::NativeClassInfo& telemetryError::classInfo() const
{
    return TelemetryClassRegistry::error();
}

void telemetryError::writeMembers(NativeNolt::NativeObjectOutput& output)
{
    output.writeInt(code_);
    output.writeString(textOrNull(message_));
    output.writeArray(data_.get());
}

void telemetryError::readMember(NativeNolt::NativeObjectInput& input, std::string_view member)
{
    if (member == "code") {
        input.readInt(code_);
    } else if (member == "message") {
        input.readString(message_);
    } else if (member == "data") {
        NativeNolt::RCRef<NativeNolt::NoltArray> value;
        // Read into a local first, so a failed read leaves the earlier data_ in place. On success
        // the reference moves over without another count.
        if (input.readArray(value))
            data_ = std::move(value);
    } else {
        input.skipValue();
    }
}

}
