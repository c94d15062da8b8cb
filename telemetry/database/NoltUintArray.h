// An unsigned-integer array handed to the database's sample store: its elements, 0 past its end.
#pragma once

#include "telemetry/database/TelemetryDataBase.h"

#include <cstdint>

namespace telemetry {

class NoltUintArray final : public TelemetryDataBase::UintArray {
public:
    NoltUintArray(const uint32_t* elements, uint32_t length) : elements_(elements), length_(length) {}

    uint32_t element(uint32_t index) override { return index < length_ ? elements_[index] : 0; }
    uint32_t length() override { return length_; }

private:
    const uint32_t* elements_;
    uint32_t length_;
};

}
