// telemetryResponse.cpp: reading and writing ".response" members.
#include "telemetry/decoding/telemetryResponse.h"

#include "telemetry/decoding/NativeObjectInput.h"
#include "telemetry/decoding/NativeObjectOutput.h"
#include "telemetry/decoding/TelemetryClassRegistry.h"

namespace telemetry {

// Writes result, error and id in that order without names, and reads them back by name in any
// order. The result and error are counted references, passed to the output as plain pointers that
// stay owned here.
const NativeNolt::NativeClassInfo& telemetryResponse::classInfo() const
{
    return TelemetryClassRegistry::response();
}

void telemetryResponse::writeMembers(NativeNolt::NativeObjectOutput& output)
{
    output.writeArray(result_.get());
    output.writeObject(error_.get());
    output.writeInt(id_);
}

void telemetryResponse::readMember(NativeNolt::NativeObjectInput& input, std::string_view member)
{
    if (member == "result") {
        NativeNolt::RCRef<NativeNolt::NoltArray> value;
        // The member changes only when the read succeeds; otherwise the earlier result stays. The
        // error below is handled the same way.
        if (input.readArray(value))
            result_ = std::move(value);
    } else if (member == "error") {
        NativeNolt::RCRef<NativeNolt::NativeObject> value;
        if (input.readObject(value))
            error_ = std::move(value);
    } else if (member == "id") {
        input.readInt(id_);
    } else {
        input.skipValue();
    }
}

}
