// The steps that the sixteen-lane quad filters share, built for processors with AVX-512.
#pragma once

#include "platform/d3d9/pipeline/QuadBilinearWide.h"

#include <cstdint>

// GCC 12 warns that the AVX-512 intrinsics' results start from undefined registers, which they then fill whole.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#define D3D9SW_WIDER [[gnu::target("avx512f,avx512bw,avx512dq,avx512vl"), gnu::always_inline]] inline

namespace d3d9sw::wider {

D3D9SW_WIDER __m512 lerp(__m512 from, __m512 to, __m512 weight)
{
    return _mm512_add_ps(from, _mm512_mul_ps(_mm512_sub_ps(to, from), weight));
}

D3D9SW_WIDER __m256 lerp(__m256 from, __m256 to, __m256 weight)
{
    return _mm256_add_ps(from, _mm256_mul_ps(_mm256_sub_ps(to, from), weight));
}

D3D9SW_WIDER __m128 lerp(__m128 from, __m128 to, __m128 weight)
{
    return _mm_add_ps(from, _mm_mul_ps(_mm_sub_ps(to, from), weight));
}

// floor4 on sixteen lanes: the same floats for every input but a signalling NaN, which no coordinate step yields.
D3D9SW_WIDER __m512 floor16(__m512 v)
{
    return _mm512_roundscale_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

// floorToInt4 on sixteen lanes, wrapped by `masks` (powers of two less one, below 2^30): the clamp comes before the
// floor (its bounds are whole), and a NaN, clamped to the lower bound, wraps to 0 as floorToInt's 0 does.
D3D9SW_WIDER __m512i wrappedFloors16(__m512 v, __m512i masks)
{
    const __m512 clamped =
        _mm512_min_ps(_mm512_max_ps(v, _mm512_set1_ps(-1073741824.0f)), _mm512_set1_ps(1073741824.0f));
    return _mm512_and_si512(_mm512_cvt_roundps_epi32(clamped, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), masks);
}

// The eight bytes at `first`, then the eight at `second`.
D3D9SW_WIDER __m128i pairOfPairs(const std::uint8_t* first, const std::uint8_t* second)
{
    const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)));
    return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(second)));
}

// Whether a level wraps by masks: sides that are powers of two, fewer than 2^31 bytes.
D3D9SW_WIDER bool wrapsWhole(const Image& image)
{
    const std::uint32_t width = image.width(), height = image.height();
    return (width & (width - 1)) == 0 && (height & (height - 1)) == 0 && image.byteSize() <= 0x7FFFFFFF;
}

// Whether both levels' rows are paired for the texels they hold now.
D3D9SW_WIDER bool bothPaired(const Image& near, const Image& far)
{
    return near.pairedRows().madeAfter(near.writes()) && far.pairedRows().madeAfter(far.writes());
}

// Quads side by side, each through trilinearQuadWide with its weight: quad n's lanes are lanes 4n to 4n + 3.
template <int Quads>
D3D9SW_WIDER void quadsInTurn(const Image& near, const Image& far, const float (&u)[4 * Quads],
                              const float (&v)[4 * Quads], DWORD addressU, DWORD addressV,
                              const float (&weights)[Quads], ChannelRows out)
{
    for (int n = 0; n < Quads; ++n)
        trilinearQuadWide(near, far, *reinterpret_cast<const float(*)[4]>(u + 4 * n),
                          *reinterpret_cast<const float(*)[4]>(v + 4 * n), addressU, addressV, weights[n],
                          {out.first + 4 * n, out.stride});
}


}
