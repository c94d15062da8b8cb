// A quad's 32-bit words in a row pair of an image, and the depth test's arithmetic on four lanes at once.
#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/pipeline/PipelineTypes.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace d3d9sw {

// quantiseDepth of four depths: clamped to [0, 1] (NaN to 0), scaled, rounded to the nearest (even) integer by
// adding and taking away 2^23 below 2^23, above which every float is an integer.
inline __m128i quantiseDepths(__m128 depths)
{
    const __m128 clamped = _mm_min_ps(_mm_max_ps(depths, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128 scaled = _mm_mul_ps(clamped, _mm_set1_ps(16777215.0f));
    const __m128 half = _mm_set1_ps(8388608.0f);
    const __m128 rounded = _mm_sub_ps(_mm_add_ps(scaled, half), half);
    const __m128 small = _mm_cmplt_ps(scaled, half);
    return _mm_cvttps_epi32(_mm_or_ps(_mm_and_ps(small, rounded), _mm_andnot_ps(small, scaled)));
}

// compare() of four 24-bit depths with the stored ones: all bits set in the lanes where it holds.
inline __m128i compareDepths(DWORD function, __m128i value, __m128i reference)
{
    const __m128i all = _mm_set1_epi32(-1);
    switch (function) {
    case D3DCMP_NEVER: return _mm_setzero_si128();
    case D3DCMP_LESS: return _mm_cmplt_epi32(value, reference);
    case D3DCMP_EQUAL: return _mm_cmpeq_epi32(value, reference);
    case D3DCMP_LESSEQUAL: return _mm_xor_si128(_mm_cmpgt_epi32(value, reference), all);
    case D3DCMP_GREATER: return _mm_cmpgt_epi32(value, reference);
    case D3DCMP_NOTEQUAL: return _mm_xor_si128(_mm_cmpeq_epi32(value, reference), all);
    case D3DCMP_GREATEREQUAL: return _mm_xor_si128(_mm_cmplt_epi32(value, reference), all);
    default: return all;
    }
}

// The 32-bit words of a quad's lanes, the top row at `top` and the bottom one `pitch` bytes below; lanes outside
// `mask` read as 0 and are not touched, as they may lie outside the image.
inline __m128i loadQuad(const std::uint8_t* top, std::uint64_t pitch, unsigned mask)
{
    if (mask == 0xF)
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + pitch)));
    std::int32_t words[kQuadLanes] = {};
    for (int lane = 0; lane < kQuadLanes; ++lane)
        if (mask >> lane & 1)
            std::memcpy(&words[lane], top + (lane >> 1) * pitch + (lane & 1) * 4, 4);
    return _mm_setr_epi32(words[0], words[1], words[2], words[3]);
}

inline void storeQuad(std::uint8_t* top, std::uint64_t pitch, unsigned mask, __m128i words)
{
    if (mask == 0xF) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(top), words);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(top + pitch), _mm_unpackhi_epi64(words, words));
        return;
    }
    std::int32_t lanes[kQuadLanes];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), words);
    for (int lane = 0; lane < kQuadLanes; ++lane)
        if (mask >> lane & 1)
            std::memcpy(top + (lane >> 1) * pitch + (lane & 1) * 4, &lanes[lane], 4);
}

// The depth test of quads against an image of D24X8 or D24S8 words without a stencil test: what the depth test does
// to each lane alone, four lanes at once. Function 0 compares by `function`; any other fixes the comparison.
struct QuadDepthTest {
    std::uint8_t* bits;
    std::uint64_t pitch;
    DWORD function;
    bool write;

    // The lanes of `mask` whose depths pass, written where `write` holds.
    template <DWORD Function = 0>
    unsigned run(int x, int y, unsigned mask, __m128 depths) const
    {
        std::uint8_t* top = bits + std::uint64_t(y) * pitch + std::uint64_t(x) * 4;
        const __m128i stored = loadQuad(top, pitch, mask);
        const __m128i depth = quantiseDepths(depths);
        const __m128i holds = compareDepths(Function ? Function : function, depth, _mm_srli_epi32(stored, 8));
        const unsigned passed = mask & unsigned(_mm_movemask_ps(_mm_castsi128_ps(holds)));
        if (write && passed)
            storeQuad(top, pitch, passed,
                      _mm_or_si128(_mm_and_si128(stored, _mm_set1_epi32(0xFF)), _mm_slli_epi32(depth, 8)));
        return passed;
    }
};

}
