// TimeDeltaMetric.cpp: reading and writing ".time" members.
#include "telemetry/decoding/TimeDeltaMetric.h"

#include "telemetry/decoding/NativeObjectInput.h"
#include "telemetry/decoding/NativeObjectOutput.h"
#include "telemetry/decoding/TelemetryClassRegistry.h"

namespace telemetry {

// Writes the metric as name, then delta, without passing member names, while reading picks each
// member by its name and so accepts any order. A missing name is written as a null string.
const NativeNolt::NativeClassInfo& TimeDeltaMetric::classInfo() const
{
    return TelemetryClassRegistry::time();
}

void TimeDeltaMetric::writeMembers(NativeNolt::NativeObjectOutput& output)
{
    output.writeString(textOrNull(name_));
    output.writeUInt64(delta_);
}

void TimeDeltaMetric::readMember(NativeNolt::NativeObjectInput& input, std::string_view member)
{
    if (member == "name") {
        input.readString(name_);
    } else if (member == "delta") {
        input.readUInt64(delta_);
    } else {
        // The value of an unknown member still has to be passed over, or the next read would start
        // on it.
        input.skipValue();
    }
}

}
