// TelemetryClassRegistry.cpp: the static class descriptions and their member names.
#include "telemetry/decoding/TelemetryClassRegistry.h"

#include "telemetry/decoding/ClassList.h"
#include "telemetry/decoding/SimpleClassInfo.h"
#include "telemetry/decoding/SpanMetric.h"
#include "telemetry/decoding/TimeDeltaMetric.h"
#include "telemetry/decoding/telemetryError.h"
#include "telemetry/decoding/telemetryResponse.h"
#include "telemetry/decoding/telemetryValue.h"

namespace telemetry::TelemetryClassRegistry {

using NativeNolt::NativeClassInfo;
using NativeNolt::SimpleClassInfo;

namespace {

// A table's order sets the member indexes and its length sets memberCount(): kValueMembers gives
// 2, so index 2 yields null. SimpleClassInfo keeps a pointer to the table, not a copy, so the
// tables must live as long as the infos.
const char* const kValueMembers[] = {"name", "value"};
const char* const kSpanMembers[] = {"name", "span", "delta"};
const char* const kTimeMembers[] = {"name", "delta"};
const char* const kResponseMembers[] = {"result", "error", "id"};
const char* const kErrorMembers[] = {"code", "message", "data"};
const char* const kRequestMembers[] = {"method", "params", "id"};

}

const NativeClassInfo& value()
{
    // Built on the first call and shared by later ones, so every caller gets the same object and
    // may hold its address.
    static const SimpleClassInfo<telemetryValue> info(".value", kValueMembers);
    return info;
}

const NativeClassInfo& span()
{
    static const SimpleClassInfo<SpanMetric> info(".span", kSpanMembers);
    return info;
}

const NativeClassInfo& time()
{
    static const SimpleClassInfo<TimeDeltaMetric> info(".time", kTimeMembers);
    return info;
}

const NativeClassInfo& response()
{
    static const SimpleClassInfo<telemetryResponse> info(".response", kResponseMembers);
    return info;
}

const NativeClassInfo& error()
{
    static const SimpleClassInfo<telemetryError> info(".error", kErrorMembers);
    return info;
}

const NativeClassInfo& request()
{
    // void is neither constructible from a context nor default-constructible, so newInstance takes
    // its last branch and returns null.
    static const SimpleClassInfo<void> info(".request", kRequestMembers);
    return info;
}

void registerReadable(NativeNolt::ClassList& list)
{
    // The list holds pointers because an initializer list cannot hold references. request() stays
    // out, since its info makes no object to read into.
    for (const NativeClassInfo* info : {&value(), &span(), &time(), &response(), &error()})
        list.registerClass(*info);
}

}
