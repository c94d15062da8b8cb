// A8R8G8B8 words to their channels as floats, each byte divided by 255, four words at once without a division.
#pragma once

#include <emmintrin.h>

namespace d3d9sw {

// x / 255 for whole x from 0 to 255, given y = x * 257 (x in both bytes of a 16-bit word): y / 65535 is
// y / 2^16 (1 + 2^-16 + ...), and the two terms below, each exact or rounded once, sum to the quotient that a
// division would round to, for every such x.
[[gnu::always_inline]] inline __m128 unormOf257(__m128i y)
{
    const __m128 value = _mm_cvtepi32_ps(y);
    return _mm_add_ps(_mm_mul_ps(value, _mm_set1_ps(1.0f / 65536.0f)),
                      _mm_mul_ps(value, _mm_set1_ps(65537.0f / 281474976710656.0f)));
}

// Red, green, blue and alpha (bits 16, 8, 0 and 24) of each of four words, divided by 255 as fetchTexel divides them.
[[gnu::always_inline]] inline void unormChannels(__m128i words, __m128 (&out)[4])
{
    // Each byte doubled into a 16-bit word is the byte times 257: words 0 and 1, then 2 and 3, as blue-green and
    // red-alpha pairs.
    const __m128 low = _mm_castsi128_ps(_mm_unpacklo_epi8(words, words));
    const __m128 high = _mm_castsi128_ps(_mm_unpackhi_epi8(words, words));
    const __m128i blueGreen = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i redAlpha = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i lowWord = _mm_set1_epi32(0xFFFF);
    out[0] = unormOf257(_mm_and_si128(redAlpha, lowWord));
    out[1] = unormOf257(_mm_srli_epi32(blueGreen, 16));
    out[2] = unormOf257(_mm_and_si128(blueGreen, lowWord));
    out[3] = unormOf257(_mm_srli_epi32(redAlpha, 16));
}

}
