// The browser capture file (".rdp"): its header and its records, each a marker, a length and one message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace telemetry {

constexpr std::string_view rdpHeader = "RDP 1\n";
constexpr uint8_t rdpRecordMarker = 0x0A;
constexpr std::size_t rdpRecordHeaderSize = 5;
// The largest message the client accepts from a browser, and so the largest record of a capture.
constexpr uint32_t maxBrowserMessageSize = 32000000;

// The marker and the little-endian length that precede a message of `length` bytes.
inline std::array<uint8_t, rdpRecordHeaderSize> rdpRecordHeader(uint32_t length)
{
    return {rdpRecordMarker, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
}

inline uint32_t rdpRecordLength(const std::array<uint8_t, rdpRecordHeaderSize>& header)
{
    return uint32_t(header[1]) | uint32_t(header[2]) << 8 | uint32_t(header[3]) << 16 | uint32_t(header[4]) << 24;
}

}
