// A8R8G8B8 words to floats without a division: every byte in every channel gives the quotient a division gives.
#include "platform/d3d9/pipeline/UnormTexels.h"

#include <emmintrin.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace d3d9sw {
namespace {

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

TEST(UnormTexels, EveryByteInEveryChannelAndWordIsItsQuotientBy255)
{
    constexpr int shifts[4] = {16, 8, 0, 24};  // red, green, blue, alpha
    for (std::uint32_t x = 0; x < 256; ++x) {
        // Each word holds x in one channel and other bytes beside it, which must not leak in.
        const std::uint32_t words[4] = {x * 0x01010101U, x ^ 0xA5C3E10FU, (x << 24) | 0x00123456U,
                                        (x << 16) | (x << 8) | 0xFF0000FFU};
        __m128 channels[4];
        unormChannels(_mm_setr_epi32(int(words[0]), int(words[1]), int(words[2]), int(words[3])), channels);
        for (int c = 0; c < 4; ++c) {
            float lanes[4];
            _mm_storeu_ps(lanes, channels[c]);
            for (int word = 0; word < 4; ++word) {
                const volatile float quotient = float(words[word] >> shifts[c] & 0xFF) / 255.0f;
                EXPECT_EQ(bitsOf(lanes[word]), bitsOf(quotient)) << "byte " << x << " channel " << c << " word " << word;
            }
        }
    }
}

}
}
