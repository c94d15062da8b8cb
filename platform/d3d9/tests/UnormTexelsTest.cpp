// A8R8G8B8 words to floats without a division: every byte in every channel gives the quotient a division gives.
#include "platform/d3d9/pipeline/UnormTexels.h"

#include "platform/d3d9/pipeline/CpuFeatures.h"

#include <gtest/gtest.h>
#include <immintrin.h>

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

// unormChannels at one width: the channels of the first 4, 8 or 16 of `words`, channel by channel.
using Channels = float[4][16];
using Converter = void (*)(const std::uint32_t (&words)[16], Channels& out);

void channels4(const std::uint32_t (&words)[16], Channels& out)
{
    __m128 channels[4];
    unormChannels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words)), channels);
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(out[c], channels[c]);
}

[[gnu::target("avx2")]] void channels8(const std::uint32_t (&words)[16], Channels& out)
{
    __m256 channels[4];
    unormChannels(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words)), channels);
    for (int c = 0; c < 4; ++c)
        _mm256_storeu_ps(out[c], channels[c]);
}

[[gnu::target("avx512f,avx512bw,avx512dq,avx512vl")]] void channels16(const std::uint32_t (&words)[16], Channels& out)
{
    __m512 channels[4];
    unormChannels(_mm512_loadu_si512(words), channels);
    for (int c = 0; c < 4; ++c)
        _mm512_storeu_ps(out[c], channels[c]);
}

TEST(UnormTexels, EveryByteInEveryChannelAndWordIsItsQuotientBy255AtEveryWidth)
{
    const struct {
        int lanes;
        bool available;
        Converter convert;
    } widths[] = {{4, true, channels4}, {8, processorHasAvx2(), channels8}, {16, processorHasAvx512(), channels16}};
    constexpr int shifts[4] = {16, 8, 0, 24};  // red, green, blue, alpha
    for (const auto& width : widths) {
        if (!width.available)
            continue;
        for (std::uint32_t x = 0; x < 256; ++x) {
            // Each of the first four words holds x in one channel and other bytes beside it, which must not leak
            // in; the words of the lanes past them repeat them with bytes flipped.
            const std::uint32_t patterns[4] = {x * 0x01010101U, x ^ 0xA5C3E10FU, (x << 24) | 0x00123456U,
                                               (x << 16) | (x << 8) | 0xFF0000FFU};
            std::uint32_t words[16];
            for (std::uint32_t lane = 0; lane < 16; ++lane)
                words[lane] = patterns[lane % 4] ^ (lane / 4 * 0x11111111U);
            Channels channels;
            width.convert(words, channels);
            for (int c = 0; c < 4; ++c)
                for (int lane = 0; lane < width.lanes; ++lane) {
                    const volatile float quotient = float(words[lane] >> shifts[c] & 0xFF) / 255.0f;
                    EXPECT_EQ(bitsOf(channels[c][lane]), bitsOf(quotient))
                        << width.lanes << " lanes, byte " << x << " channel " << c << " lane " << lane;
                }
        }
    }
}

}
}
