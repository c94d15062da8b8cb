// BigEndian.h: 32-bit integers and IEEE 754 doubles from their big-endian bytes.
#pragma once

#include <cstdint>
#include <cstring>

namespace telemetry {

inline uint32_t loadBigEndian32(const uint8_t* bytes)
{
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

inline double loadBigEndianDouble(const uint8_t* bytes)
{
    const uint64_t bits = (uint64_t{loadBigEndian32(bytes)} << 32) | loadBigEndian32(bytes + 4);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}
