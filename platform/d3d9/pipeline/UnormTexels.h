// A8R8G8B8 words to their channels as floats, each byte divided by 255, four words at once without a division.
#pragma once

#include <emmintrin.h>

namespace d3d9sw {

// Red, green, blue and alpha (bits 16, 8, 0 and 24) of each of four words, divided by 255 as fetchTexel divides them.
// For every whole x from 0 to 255 the float nearest x / 255 is the product of 3x (exact) and the float nearest
// 1 / 765, rounded once; 3x comes from one multiply-add of the byte's 16-bit word.
[[gnu::always_inline]] inline void unormChannels(__m128i words, __m128 (&out)[4])
{
    // Blue and red in the low and high halves of each word, green and alpha likewise.
    const __m128i blueRed = _mm_and_si128(words, _mm_set1_epi32(0x00FF00FF));
    const __m128i greenAlpha = _mm_srli_epi16(words, 8);
    const __m128i first = _mm_set1_epi32(3);
    const __m128i second = _mm_set1_epi32(3 << 16);
    const __m128 scale = _mm_set1_ps(1.0f / 765.0f);
    out[0] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(blueRed, second)), scale);
    out[1] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(greenAlpha, first)), scale);
    out[2] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(blueRed, first)), scale);
    out[3] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(greenAlpha, second)), scale);
}

}
