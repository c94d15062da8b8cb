// A sink of the stream reader that drops every event; the base of the file-header targets.
#pragma once

#include "telemetry/decoding/INOLTParserTarget.h"

namespace telemetry {

class NullNOLTParserTarget : public INOLTParserTarget {
public:
    uint32_t nameToId(std::string_view) override { return 1; }
    void onNull() override {}
    void onBoolean(bool) override {}
    void onInteger(int32_t) override {}
    void onDouble(double) override {}
    void onString(uint32_t) override {}
    void onDate(double) override {}
    void beginObject(uint32_t) override {}
    void setField(uint32_t) override {}
    void endObject() override {}
    void onByteArray(const uint8_t*, uint32_t) override {}
    void onUintVector(UintVectorRef) override {}
    void onDoubleVector(std::unique_ptr<double[]>, uint32_t) override {}
};

}
