// Bilinear filtering of A8R8G8B8 texels for the four lanes of a quad at once, each channel across the lanes.
#include "platform/d3d9/pipeline/QuadBilinear.h"

#include "platform/d3d9/pipeline/TexelAddressing.h"

#include <cstring>

namespace d3d9sw {

namespace {

__m128 lerp(__m128 from, __m128 to, __m128 weight)
{
    return _mm_add_ps(from, _mm_mul_ps(_mm_sub_ps(to, from), weight));
}

// The footprints' first and second texel coordinates on one axis, and the second's weight.
struct AxisFootprints {
    int first[4];
    int second[4];
    __m128 weight;
};

[[gnu::always_inline]] inline AxisFootprints axisFootprints(const float (&coordinates)[4], std::uint32_t size, DWORD mode)
{
    const __m128 texels = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(coordinates), _mm_set1_ps(float(size))),
                                     _mm_set1_ps(0.5f));
    AxisFootprints out;
    out.weight = _mm_sub_ps(texels, floor4(texels));
    const __m128i first = floorToInt4(texels);
    const int side = int(size);
    if (mode == D3DTADDRESS_WRAP && (side & (side - 1)) == 0) {
        const __m128i mask = _mm_set1_epi32(side - 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.first), _mm_and_si128(first, mask));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.second),
                         _mm_and_si128(_mm_add_epi32(first, _mm_set1_epi32(1)), mask));
        return out;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.first), first);
    for (int lane = 0; lane < 4; ++lane) {
        const int i = out.first[lane];
        if (unsigned(i) < unsigned(side - 1)) {
            out.second[lane] = i + 1;
        } else {
            out.first[lane] = addressTexel(i, side, mode);
            out.second[lane] = addressTexel(i + 1, side, mode);
        }
    }
    return out;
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

// The byte at `shift` of each lane's texel, divided by 255 as fetchTexel divides it.
[[gnu::always_inline]] inline __m128 channel(__m128i texels, int shift)
{
    const __m128i bytes = _mm_and_si128(_mm_srl_epi32(texels, _mm_cvtsi32_si128(shift)), _mm_set1_epi32(0xFF));
    return _mm_div_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(255.0f));
}

// One level's footprints and texels, read: the lanes' texels at the four corners, top left first.
struct LevelTexels {
    AxisFootprints xs;
    AxisFootprints ys;
    __m128i corners[4];
};

[[gnu::always_inline]] inline LevelTexels levelTexels(const Image& image, const float (&u)[4], const float (&v)[4],
                                                      DWORD addressU, DWORD addressV)
{
    LevelTexels level;
    level.xs = axisFootprints(u, image.width(), addressU);
    level.ys = axisFootprints(v, image.height(), addressV);
    level.corners[0] = texels(image, level.xs.first, level.ys.first);
    level.corners[1] = texels(image, level.xs.second, level.ys.first);
    level.corners[2] = texels(image, level.xs.first, level.ys.second);
    level.corners[3] = texels(image, level.xs.second, level.ys.second);
    return level;
}

// Red, green, blue and alpha lie at bits 16, 8, 0 and 24 of a texel.
constexpr int kShifts[4] = {16, 8, 0, 24};

[[gnu::always_inline]] inline __m128 filteredChannel(const LevelTexels& level, int c)
{
    const __m128 top = lerp(channel(level.corners[0], kShifts[c]), channel(level.corners[1], kShifts[c]),
                            level.xs.weight);
    const __m128 bottom = lerp(channel(level.corners[2], kShifts[c]), channel(level.corners[3], kShifts[c]),
                               level.xs.weight);
    return lerp(top, bottom, level.ys.weight);
}

}

QuadChannels bilinearQuad(const Image& image, const float (&u)[4], const float (&v)[4], DWORD addressU,
                          DWORD addressV)
{
    const LevelTexels level = levelTexels(image, u, v, addressU, addressV);
    QuadChannels out;
    for (int c = 0; c < 4; ++c)
        out.channel[c] = filteredChannel(level, c);
    return out;
}

QuadChannels trilinearQuad(const Image& near, const Image& far, const float (&u)[4], const float (&v)[4],
                           DWORD addressU, DWORD addressV, float weight)
{
    const LevelTexels nearTexels = levelTexels(near, u, v, addressU, addressV);
    const LevelTexels farTexels = levelTexels(far, u, v, addressU, addressV);
    QuadChannels out;
    for (int c = 0; c < 4; ++c)
        out.channel[c] = lerp(filteredChannel(nearTexels, c), filteredChannel(farTexels, c), _mm_set1_ps(weight));
    return out;
}

}
