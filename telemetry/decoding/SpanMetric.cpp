// SpanMetric.cpp: reading and writing ".span" members.
#include "telemetry/decoding/SpanMetric.h"

#include "telemetry/decoding/NativeObjectInput.h"
#include "telemetry/decoding/NativeObjectOutput.h"
#include "telemetry/decoding/TelemetryClassRegistry.h"

namespace telemetry {

const NativeNolt::NativeClassInfo& SpanMetric::classInfo() const
{
    return TelemetryClassRegistry::span();
}

// Values go out without their names, so this order must match kSpanMembers in
// TelemetryClassRegistry: name, span, delta.
void SpanMetric::writeMembers(NativeNolt::NativeObjectOutput& output)
{
    output.writeString(textOrNull(name_));
    output.writeUInt64(span_);
    output.writeUInt64(delta_);
}

// Matching by name lets members arrive in any order; an absent one keeps its earlier value.
void SpanMetric::readMember(NativeNolt::NativeObjectInput& input, std::string_view member)
{
    if (member == "name") {
        input.readString(name_);
    } else if (member == "span") {
        input.readUInt64(span_);
    } else if (member == "delta") {
        input.readUInt64(delta_);
    } else {
        // Consumes the unknown value so the next read starts after it.
        input.skipValue();
    }
}

}
