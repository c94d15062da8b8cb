// telemetryRequest.h: a ".request" command object; written only, never read.
#pragma once

#include "telemetry/decoding/NativeObjectOutput.h"
#include "telemetry/decoding/NoltArray.h"
#include "telemetry/decoding/TelemetryClassRegistry.h"
#include "telemetry/decoding/telemetryMessage.h"

#include <cstdint>
#include <type_traits>

namespace telemetry {

// Params are a string (const char*), a signed 32-bit integer or a boxed value (NoltArray*).
// Method and params stay the caller's.
template <typename T>
class telemetryRequest final : public telemetryMessage {
    static_assert(std::is_same_v<T, const char*> || std::is_same_v<T, int32_t> ||
            std::is_same_v<T, NativeNolt::NoltArray*>,
        "params are a string, an integer or a boxed value");

public:
    telemetryRequest(const char* method, T params, int32_t id) : method_(method), params_(params), id_(id) {}

    const NativeNolt::NativeClassInfo& classInfo() const override { return TelemetryClassRegistry::request(); }

    void writeMembers(NativeNolt::NativeObjectOutput& output) override
    {
        output.writeString(method_);
        if constexpr (std::is_same_v<T, const char*>)
            output.writeString(params_);
        else if constexpr (std::is_same_v<T, int32_t>)
            output.writeInt(params_);
        else
            output.writeArray(params_);
        output.writeInt(id_);
    }

    void readMember(NativeNolt::NativeObjectInput&, std::string_view) override {}

private:
    const char* method_;
    T params_;
    int32_t id_;
};

}
