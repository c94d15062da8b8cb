// telemetryValue.cpp: reading and writing ".value" members.
#include "telemetry/decoding/telemetryValue.h"

#include "telemetry/decoding/NativeObjectInput.h"
#include "telemetry/decoding/NativeObjectOutput.h"
#include "telemetry/decoding/NoltMarker.h"
#include "telemetry/decoding/TelemetryClassRegistry.h"

namespace telemetry {

// Turns a value object into stream members and back, with kind_ deciding which field is in play.
// Writing emits the name and then the one field that kind_ selects. Reading gets its members by
// name and in either order; for the value, the next marker in the input picks both the typed read
// and the new kind_.
const NativeNolt::NativeClassInfo& telemetryValue::classInfo() const
{
    return TelemetryClassRegistry::value();
}

void telemetryValue::writeMembers(NativeNolt::NativeObjectOutput& output)
{
    output.writeString(textOrNull(name_));
    switch (kind_) {
    case Kind::boolean:
        output.writeBoolean(boolean_);
        break;
    case Kind::integer:
        output.writeInt(integer_);
        break;
    case Kind::doubleValue:
        output.writeDouble(double_);
        break;
    case Kind::string:
        output.writeString(textOrNull(string_));
        break;
    case Kind::holder:
        output.writeArray(holder_.get());
        break;
    case Kind::none:
        output.writeNull();
        break;
    }
}

void telemetryValue::readMember(NativeNolt::NativeObjectInput& input, std::string_view member)
{
    if (member == "name") {
        input.readString(name_);
    } else if (member == "value") {
        readValue(input);
    } else {
        // An unknown member still has to be consumed, or the next member would be read from the
        // middle of this one.
        input.skipValue();
    }
}

void telemetryValue::readValue(NativeNolt::NativeObjectInput& input)
{
    // The marker is only peeked at, so the typed read chosen below still finds it in the input.
    switch (static_cast<NoltMarker>(input.peekMarker())) {
    case NoltMarker::falseValue:
    case NoltMarker::trueValue:
        // kind_ changes only after a successful read; on failure the earlier kind stays.
        if (input.readBoolean(boolean_))
            kind_ = Kind::boolean;
        return;
    case NoltMarker::integer:
        if (input.readInt(integer_))
            kind_ = Kind::integer;
        return;
    case NoltMarker::doubleValue:
        if (input.readDouble(double_))
            kind_ = Kind::doubleValue;
        return;
    case NoltMarker::string:
        if (input.readString(string_))
            kind_ = Kind::string;
        return;
    // Null, undefined and object values land here too. The local reference keeps holder_ unchanged
    // when the read fails.
    default: {
        NativeNolt::RCRef<NativeNolt::NoltArray> holder;
        if (!input.readArray(holder))
            return;
        holder_ = std::move(holder);
        kind_ = Kind::holder;
    }
    }
}

}
