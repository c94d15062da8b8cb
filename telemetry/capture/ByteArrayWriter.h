// A NativeNolt writer that appends to a byte string and never writes references.
#pragma once

#include "telemetry/decoding/NativeObjectOutput.h"

#include <string>

namespace telemetry {

class ByteArrayWriter final : public NativeNolt::NativeObjectOutput {
public:
    ByteArrayWriter(NativeNolt::NativeNoltContext& context, std::string& bytes)
        : NativeObjectOutput(&context), bytes_(bytes)
    {
    }

    void writeBytes(const void* bytes, uint32_t length) override
    {
        bytes_.append(static_cast<const char*>(bytes), length);
    }
    bool useReferences() override { return false; }

private:
    std::string& bytes_;
};

}
