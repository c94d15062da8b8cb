// NoltMarker.h: the type markers and integer range of the Nolt 3 encoding.
#pragma once

#include <cstdint>

namespace telemetry {

enum class NoltMarker : uint8_t {
    undefined = 0,
    null = 1,
    falseValue = 2,
    trueValue = 3,
    integer = 4,
    doubleValue = 5,
    string = 6,
    xmlDocument = 7,
    date = 8,
    array = 9,
    object = 10,
    xml = 11,
    byteArray = 12,
    intVector = 13,
    uintVector = 14,
    doubleVector = 15,
    objectVector = 16,
    dictionary = 17,
};

// A U29 holds 29 bits; read as signed, it spans these values.
constexpr int32_t kU29Min = -(1 << 28);
constexpr int32_t kU29Max = (1 << 28) - 1;

}
