// The 2x2 texel footprints of a quad's four lanes in one A8R8G8B8 level: their coordinates, weights and texels.
#pragma once

#include "platform/d3d9/Image.h"
#include "platform/d3d9/pipeline/TexelAddressing.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace d3d9sw::quad {

// The footprints' first and second texel coordinates on one axis, and the second's weight.
struct AxisFootprints {
    int first[4];
    int second[4];
    __m128 weight;
    bool inside;  // every second coordinate is the first plus one
};

// Filled in place: a copy of the struct would read its flag back inside a wider load, which waits for the store.
[[gnu::always_inline]] inline void axisFootprints(const float (&coordinates)[4], std::uint32_t size, DWORD mode,
                                                  AxisFootprints& out)
{
    const __m128 texels = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(coordinates), _mm_set1_ps(float(size))),
                                     _mm_set1_ps(0.5f));
    const __m128 floored = floor4(texels);
    out.weight = _mm_sub_ps(texels, floored);
    const __m128i first = flooredToInt4(texels, floored);
    const int side = int(size);
    if (mode == D3DTADDRESS_WRAP && (side & (side - 1)) == 0) {
        const __m128i mask = _mm_set1_epi32(side - 1);
        const __m128i wrapped = _mm_and_si128(first, mask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.first), wrapped);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.second),
                         _mm_and_si128(_mm_add_epi32(first, _mm_set1_epi32(1)), mask));
        out.inside = _mm_movemask_epi8(_mm_cmpeq_epi32(wrapped, mask)) == 0;
        return;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.first), first);
    out.inside = true;
    for (int lane = 0; lane < 4; ++lane) {
        const int i = out.first[lane];
        if (unsigned(i) < unsigned(side - 1)) {
            out.second[lane] = i + 1;
        } else {
            out.first[lane] = addressTexel(i, side, mode);
            out.second[lane] = addressTexel(i + 1, side, mode);
            out.inside = false;
        }
    }
}

// The texels at (x[lane], y[lane]), a lane each.
[[gnu::always_inline]] inline __m128i texels(const Image& image, const int (&x)[4], const int (&y)[4])
{
    std::int32_t words[4];
    for (int lane = 0; lane < 4; ++lane)
        std::memcpy(&words[lane], image.bits() + std::uint64_t(y[lane]) * image.pitch() + std::uint64_t(x[lane]) * 4,
                    4);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
}

// One level's footprints and texels, read: the lanes' texels at the four corners, top left first.
struct LevelTexels {
    AxisFootprints xs;
    AxisFootprints ys;
    __m128i corners[4];
};

[[gnu::always_inline]] inline void levelTexels(const Image& image, const float (&u)[4], const float (&v)[4],
                                               DWORD addressU, DWORD addressV, LevelTexels& level)
{
    axisFootprints(u, image.width(), addressU, level.xs);
    axisFootprints(v, image.height(), addressV, level.ys);
    if (level.xs.inside && level.ys.inside) {
        // Each lane's footprint lies within the level: its top and bottom texel pairs, eight bytes each, from one
        // address.
        const std::uint64_t pitch = image.pitch();
        __m128i tops[4], bottoms[4];
        for (int lane = 0; lane < 4; ++lane) {
            const std::uint8_t* top =
                image.bits() + std::uint64_t(level.ys.first[lane]) * pitch + std::uint64_t(level.xs.first[lane]) * 4;
            tops[lane] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top));
            bottoms[lane] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + pitch));
        }
        // Pairs of lanes interleaved hold the left texels of both, then the right ones.
        const __m128i top01 = _mm_unpacklo_epi32(tops[0], tops[1]);
        const __m128i top23 = _mm_unpacklo_epi32(tops[2], tops[3]);
        const __m128i bottom01 = _mm_unpacklo_epi32(bottoms[0], bottoms[1]);
        const __m128i bottom23 = _mm_unpacklo_epi32(bottoms[2], bottoms[3]);
        level.corners[0] = _mm_unpacklo_epi64(top01, top23);
        level.corners[1] = _mm_unpackhi_epi64(top01, top23);
        level.corners[2] = _mm_unpacklo_epi64(bottom01, bottom23);
        level.corners[3] = _mm_unpackhi_epi64(bottom01, bottom23);
        return;
    }
    level.corners[0] = texels(image, level.xs.first, level.ys.first);
    level.corners[1] = texels(image, level.xs.second, level.ys.first);
    level.corners[2] = texels(image, level.xs.first, level.ys.second);
    level.corners[3] = texels(image, level.xs.second, level.ys.second);
}

}
