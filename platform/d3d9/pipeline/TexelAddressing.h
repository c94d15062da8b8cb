// Texel coordinates on an axis of a level: floors kept within int, the address modes and exact float floors four wide.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace d3d9sw {

constexpr DWORD kMirrorOnce = 5;

// i modulo `period`, not negative; a power of two (as most textures' sides are) takes a mask.
inline int modulo(int i, int period)
{
    if ((period & (period - 1)) == 0)
        return i & (period - 1);
    const int m = i % period;
    return m < 0 ? m + period : m;
}

// Integer texel coordinate `i` on an axis of `size` texels; -1 when it falls on the border.
inline int addressTexel(int i, int size, DWORD mode)
{
    switch (mode) {
    case D3DTADDRESS_WRAP: return modulo(i, size);
    case D3DTADDRESS_MIRROR: {
        const int m = modulo(i, 2 * size);
        return m < size ? m : 2 * size - 1 - m;
    }
    case D3DTADDRESS_BORDER: return i < 0 || i >= size ? -1 : i;
    case kMirrorOnce: return std::min(i < 0 ? -1 - i : i, size - 1);
    default: return std::clamp(i, 0, size - 1);
    }
}

// floor(v) as an int, kept within a range where the address arithmetic cannot overflow; NaN gives 0.
inline int floorToInt(float v)
{
    if (!(v == v))
        return 0;
    return int(std::floor(std::clamp(v, -1073741824.0f, 1073741824.0f)));
}

// std::floor of four floats, bit for bit: below 2^23 in magnitude the truncation, one less where it exceeds v, with
// v's sign (so -0 stays -0); v itself beyond, and for infinities and NaN.
inline __m128 floor4(__m128 v)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 small = _mm_cmplt_ps(_mm_andnot_ps(sign, v), _mm_set1_ps(8388608.0f));
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    const __m128 floored = _mm_or_ps(_mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, v), _mm_set1_ps(1.0f))),
                                     _mm_and_ps(v, sign));
    return _mm_or_ps(_mm_and_ps(small, floored), _mm_andnot_ps(small, v));
}

// floorToInt of four floats.
inline __m128i floorToInt4(__m128 v)
{
    const __m128 clamped = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-1073741824.0f)), _mm_set1_ps(1073741824.0f));
    const __m128i floored = _mm_cvttps_epi32(floor4(clamped));
    return _mm_and_si128(floored, _mm_castps_si128(_mm_cmpord_ps(v, v)));
}

}
