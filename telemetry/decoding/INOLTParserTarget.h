// INOLTParserTarget.h: the sink of the events the Nolt 3 stream reader decodes.
#pragma once

#include "telemetry/decoding/NoltScalar.h"
#include "telemetry/decoding/NoltTypedArray.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace telemetry {

using UintVectorRef = NativeNolt::RCRef<NativeNolt::NoltUintVector>;

class INOLTParserTarget {
public:
    virtual ~INOLTParserTarget() = default;

    // A sink class that sets this has onScalarMembers(memberIds, values, count), which stands for
    // the setField and value calls of each member in turn, and onScalarObject(classNameId,
    // memberIds, values, count), which adds beginObject before them and endObject after.
    static constexpr bool takesScalarObjects = false;

    // `name` is never empty and is valid only during the call; the id must not be 0.
    virtual uint32_t nameToId(std::string_view name) = 0;
    virtual void onNull() = 0;
    virtual void onBoolean(bool value) = 0;
    virtual void onInteger(int32_t value) = 0;
    virtual void onDouble(double value) = 0;
    virtual void onString(uint32_t stringId) = 0;
    virtual void onDate(double value) = 0;
    virtual void onReserved1() {}
    virtual void onReserved2() {}
    virtual void beginObject(uint32_t classNameId) = 0;
    virtual void setField(uint32_t memberNameId) = 0;
    virtual void endObject() = 0;
    // The bytes are valid only during the call.
    virtual void onByteArray(const uint8_t* bytes, uint32_t length) = 0;
    virtual void onUintVector(UintVectorRef vector) = 0;
    virtual void onDoubleVector(std::unique_ptr<double[]> values, uint32_t count) = 0;
};

}
