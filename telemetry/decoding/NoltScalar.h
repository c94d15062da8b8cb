// NoltScalar.h: one scalar member value of an object, as the reader hands a run of them to its sink.
#pragma once

#include <cstdint>

namespace telemetry {

struct NoltScalar {
    enum class Kind : uint8_t { null, boolean, integer, doubleValue, string, date };

    Kind kind;
    union {
        bool boolean;
        int32_t integer;
        double doubleValue;
        uint32_t stringId;
    };
};

}
