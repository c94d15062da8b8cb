// A8R8G8B8 words to their channels as floats, each byte divided by 255, four words at once without a division.
#pragma once

#include <emmintrin.h>

namespace d3d9sw {

// Red, green, blue and alpha (bits 16, 8, 0 and 24) of each of four words, divided by 255 as fetchTexel divides them.
// For every whole x from 0 to 255 the float nearest x / 255 is the product of 3x (exact) and the float nearest
// 1 / 765, rounded once; 3x comes from one multiply-add of the byte's 16-bit word.
[[gnu::always_inline]] inline void unormChannels(__m128i words, __m128 (&out)[4])
{
    // Words 0 and 1, then 2 and 3, their bytes widened to 16 bits, as blue-green and red-alpha pairs.
    const __m128i zero = _mm_setzero_si128();
    const __m128 low = _mm_castsi128_ps(_mm_unpacklo_epi8(words, zero));
    const __m128 high = _mm_castsi128_ps(_mm_unpackhi_epi8(words, zero));
    const __m128i blueGreen = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i redAlpha = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i first = _mm_set1_epi32(3);
    const __m128i second = _mm_set1_epi32(3 << 16);
    const __m128 scale = _mm_set1_ps(1.0f / 765.0f);
    out[0] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(redAlpha, first)), scale);
    out[1] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(blueGreen, second)), scale);
    out[2] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(blueGreen, first)), scale);
    out[3] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(redAlpha, second)), scale);
}

}
