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

AxisFootprints axisFootprints(const float (&coordinates)[4], std::uint32_t size, DWORD mode)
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
__m128i texels(const Image& image, const int (&x)[4], const int (&y)[4])
{
    std::int32_t words[4];
    for (int lane = 0; lane < 4; ++lane)
        std::memcpy(&words[lane], image.bits() + std::uint64_t(y[lane]) * image.pitch() + std::uint64_t(x[lane]) * 4,
                    4);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
}

// The byte at `shift` of each lane's texel, divided by 255 as fetchTexel divides it.
__m128 channel(__m128i texels, int shift)
{
    const __m128i bytes = _mm_and_si128(_mm_srl_epi32(texels, _mm_cvtsi32_si128(shift)), _mm_set1_epi32(0xFF));
    return _mm_div_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(255.0f));
}

}

QuadChannels bilinearQuad(const Image& image, const float (&u)[4], const float (&v)[4], DWORD addressU,
                          DWORD addressV)
{
    const AxisFootprints xs = axisFootprints(u, image.width(), addressU);
    const AxisFootprints ys = axisFootprints(v, image.height(), addressV);
    const __m128i t00 = texels(image, xs.first, ys.first), t10 = texels(image, xs.second, ys.first);
    const __m128i t01 = texels(image, xs.first, ys.second), t11 = texels(image, xs.second, ys.second);
    // Red, green, blue and alpha lie at bits 16, 8, 0 and 24 of a texel.
    constexpr int shifts[4] = {16, 8, 0, 24};
    QuadChannels out;
    for (int c = 0; c < 4; ++c) {
        const __m128 top = lerp(channel(t00, shifts[c]), channel(t10, shifts[c]), xs.weight);
        const __m128 bottom = lerp(channel(t01, shifts[c]), channel(t11, shifts[c]), xs.weight);
        out.channel[c] = lerp(top, bottom, ys.weight);
    }
    return out;
}

QuadChannels mix(const QuadChannels& near, const QuadChannels& far, float weight)
{
    QuadChannels out;
    for (int c = 0; c < 4; ++c)
        out.channel[c] = lerp(near.channel[c], far.channel[c], _mm_set1_ps(weight));
    return out;
}

}
