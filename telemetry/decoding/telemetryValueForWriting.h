// telemetryValueForWriting.h: a ".value" object written into telemetry-file metadata.
#pragma once

#include "telemetry/decoding/NativeObjectOutput.h"
#include "telemetry/decoding/TelemetryClassRegistry.h"
#include "telemetry/decoding/telemetryMessage.h"

#include <cstdint>
#include <type_traits>

namespace telemetry {

// A name (not owned) and a double, a bool or a 64-bit integer.
template <typename T>
class telemetryValueForWriting final : public telemetryMessage {
    // The last branch of writeMembers takes whatever is neither double nor bool as a 64-bit
    // integer. This check keeps a float, for example, from being cut to an integer there.
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, bool> || std::is_same_v<T, int64_t>,
        "metadata values are doubles, booleans or 64-bit integers");

public:
    // Only the pointer is stored, so the text must stay alive until writeMembers has run.
    telemetryValueForWriting(const char* name, T value) : name_(name), value_(value) {}

    const NativeNolt::NativeClassInfo& classInfo() const override { return TelemetryClassRegistry::value(); }

    void writeMembers(NativeNolt::NativeObjectOutput& output) override
    {
        output.writeString(name_);
        // Chosen at compile time by T, after the name, so exactly one value follows it.
        if constexpr (std::is_same_v<T, double>)
            output.writeDouble(value_);
        else if constexpr (std::is_same_v<T, bool>)
            output.writeBoolean(value_);
        else
            output.writeInt64(value_);
    }

    // Leaves its input untouched; the type is for writing only.
    void readMember(NativeNolt::NativeObjectInput&, std::string_view) override {}

private:
    const char* name_;
    T value_;
};

}
