// Packed 16-bit channels widened to 8 bits, as the device's texture units widen them.
#pragma once

#include <cstdint>

namespace quelt3d::context3d {

constexpr std::uint8_t Expand5(std::uint32_t c) { return std::uint8_t(c << 3 | c >> 2); }
constexpr std::uint8_t Expand6(std::uint32_t c) { return std::uint8_t(c << 2 | c >> 4); }
constexpr std::uint8_t Expand4(std::uint32_t c) { return std::uint8_t(c << 4); }

// Little-endian 16-bit values as uploads and devices store them.
inline std::uint32_t Load16(const std::uint8_t* bytes) { return std::uint32_t(bytes[0] | bytes[1] << 8); }
inline void Store16(std::uint8_t* bytes, std::uint32_t value)
{
    bytes[0] = std::uint8_t(value);
    bytes[1] = std::uint8_t(value >> 8);
}

}
