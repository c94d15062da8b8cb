// NoltDate.h: a date value of the NativeNolt model.
#pragma once

#include "telemetry/decoding/RCObj.h"

namespace NativeNolt {

class NoltDate final : public RCObj {
public:
    explicit NoltDate(double value) : value_(value) {}
    double value() const { return value_; }

private:
    double value_;
};

}
