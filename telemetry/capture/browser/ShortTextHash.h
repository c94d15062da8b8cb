// Hashing and comparing short texts such as JSON keys and values by their first and last bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace telemetry {

// The first and last bytes of a text, by loads of fixed size only, overlapping where the text is short, so no
// load waits on bytes stored one by one. Together with the length they hold every byte of a text of up to 16.
struct ShortTextWords {
    uint64_t head = 0;
    uint64_t tail = 0;
};

inline ShortTextWords shortTextWords(std::string_view text)
{
    const char* bytes = text.data();
    const size_t length = text.size();
    ShortTextWords words;
    if (length >= 8) {
        std::memcpy(&words.head, bytes, 8);
        std::memcpy(&words.tail, bytes + length - 8, 8);
    } else if (length >= 4) {
        uint32_t first;
        uint32_t last;
        std::memcpy(&first, bytes, 4);
        std::memcpy(&last, bytes + length - 4, 4);
        words.head = uint64_t(first) | uint64_t(last) << 32;
    } else if (length > 0) {
        words.head = uint64_t(uint8_t(bytes[0])) | uint64_t(uint8_t(bytes[length / 2])) << 8
                     | uint64_t(uint8_t(bytes[length - 1])) << 16;
    }
    return words;
}

// Its high bits are the well-mixed ones.
inline uint64_t shortTextHash(const ShortTextWords& words, size_t length)
{
    const uint64_t hash = (words.head ^ length) * 0x9E3779B97F4A7C15u + words.tail * 0xC2B2AE3D27D4EB4Fu;
    return hash ^ hash >> 29;
}

inline uint64_t shortTextHash(std::string_view text)
{
    return shortTextHash(shortTextWords(text), text.size());
}

namespace shorttext {

template <typename Word>
bool sameWord(const char* a, const char* b)
{
    Word x;
    Word y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
}

}

// Whether a and b hold the same bytes; up to 32 bytes by overlapping loads of fixed size, which
// together cover every byte, without a call.
inline bool sameShortText(std::string_view a, std::string_view b)
{
    using shorttext::sameWord;
    const size_t length = a.size();
    if (length != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    if (length > 32)
        return std::memcmp(x, y, length) == 0;
    if (length > 16)
        return sameWord<uint64_t>(x, y) && sameWord<uint64_t>(x + 8, y + 8)
               && sameWord<uint64_t>(x + length - 16, y + length - 16)
               && sameWord<uint64_t>(x + length - 8, y + length - 8);
    if (length >= 8)
        return sameWord<uint64_t>(x, y) && sameWord<uint64_t>(x + length - 8, y + length - 8);
    if (length >= 4)
        return sameWord<uint32_t>(x, y) && sameWord<uint32_t>(x + length - 4, y + length - 4);
    return length == 0 || (x[0] == y[0] && x[length / 2] == y[length / 2] && x[length - 1] == y[length - 1]);
}

}
