// Encodes a telemetry file's metadata block: one ".value" object per entry, each self-contained.
#pragma once

#include "telemetry/capture/SimpleValueMap.h"

#include <string>

namespace telemetry {

class MetaDataBlockWriter {
public:
    static constexpr double noDate = -1;

    explicit MetaDataBlockWriter(const SimpleValueMap& entries) : entries_(entries) {}

    // Appends to `out`: ".tlm.date" first unless `date` is noDate, then the integer, boolean and
    // double entries in name order; entries of other types are left out.
    void write(double date, std::string& out) const;

private:
    const SimpleValueMap& entries_;
};

}
