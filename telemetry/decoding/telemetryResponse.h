// telemetryResponse.h: a ".response" object: the result or the error of a numbered request.
#pragma once

#include "telemetry/decoding/NativeObject.h"
#include "telemetry/decoding/NoltArray.h"
#include "telemetry/decoding/telemetryMessage.h"

#include <cstdint>

namespace telemetry {

class telemetryResponse final : public telemetryMessage {
public:
    const NativeNolt::NativeClassInfo& classInfo() const override;
    void writeMembers(NativeNolt::NativeObjectOutput& output) override;
    void readMember(NativeNolt::NativeObjectInput& input, std::string_view name) override;

    // The result value, boxed; null when there is none.
    NativeNolt::NoltArray* result() const { return result_.get(); }
    // Normally a telemetryError.
    NativeNolt::NativeObject* error() const { return error_.get(); }
    // -1 when absent.
    int32_t id() const { return id_; }

    void setResult(NativeNolt::NoltArray* result) { result_ = NativeNolt::RCRef<NativeNolt::NoltArray>(result); }
    void setError(NativeNolt::NativeObject* error) { error_ = NativeNolt::RCRef<NativeNolt::NativeObject>(error); }
    void setId(int32_t id) { id_ = id; }

protected:
    void dropReferences() override
    {
        result_.reset();
        error_.reset();
    }

private:
    NativeNolt::RCRef<NativeNolt::NoltArray> result_;
    NativeNolt::RCRef<NativeNolt::NativeObject> error_;
    int32_t id_ = -1;
};

}
