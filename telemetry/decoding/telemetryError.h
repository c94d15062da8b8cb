// telemetryError.h: an ".error" object: a code, a message and data of any type.
#pragma once

#include "telemetry/decoding/NoltArray.h"
#include "telemetry/decoding/telemetryMessage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace telemetry {

// Holds one error as a code, an optional text and a counted reference to boxed data. The reader
// fills it through readMember or the caller through the setters, and writeMembers sends it out.
class telemetryError final : public telemetryMessage {
public:
    const NativeNolt::NativeClassInfo& classInfo() const override;
    void writeMembers(NativeNolt::NativeObjectOutput& output) override;
    void readMember(NativeNolt::NativeObjectInput& input, std::string_view name) override;

    int32_t code() const { return code_; }
    const std::optional<std::string>& message() const { return message_; }
    // The pointer is borrowed: data_ keeps the reference, and setData() or dropReferences() may
    // end the object's life.
    NativeNolt::NoltArray* data() const { return data_.get(); }

    void setCode(int32_t code) { code_ = code; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
    void setData(NativeNolt::NoltArray* data) { data_ = NativeNolt::RCRef<NativeNolt::NoltArray>(data); }

protected:
    // Only data_ refers to a counted object; the code and message stay as they are.
    void dropReferences() override { data_.reset(); }

private:
    int32_t code_ = 0;
    std::optional<std::string> message_;
    NativeNolt::RCRef<NativeNolt::NoltArray> data_;
};

}
