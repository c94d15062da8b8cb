// A hash of short texts such as JSON keys and values: their first and last bytes and their length.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace telemetry {

// Loads of fixed size only, overlapping where the text is short, so no load waits on bytes stored
// one by one. Its high bits are the well-mixed ones.
inline uint64_t shortTextHash(std::string_view text)
{
    const char* bytes = text.data();
    const size_t length = text.size();
    uint64_t head = 0;
    uint64_t tail = 0;
    if (length >= 8) {
        std::memcpy(&head, bytes, 8);
        std::memcpy(&tail, bytes + length - 8, 8);
    } else if (length >= 4) {
        uint32_t first;
        uint32_t last;
        std::memcpy(&first, bytes, 4);
        std::memcpy(&last, bytes + length - 4, 4);
        head = uint64_t(first) | uint64_t(last) << 32;
    } else if (length > 0) {
        head = uint64_t(uint8_t(bytes[0])) | uint64_t(uint8_t(bytes[length / 2])) << 8
               | uint64_t(uint8_t(bytes[length - 1])) << 16;
    }
    const uint64_t hash = (head ^ length) * 0x9E3779B97F4A7C15u + tail * 0xC2B2AE3D27D4EB4Fu;
    return hash ^ hash >> 29;
}

}
