// The quad filters on processors with AVX2: each level's top and bottom texel rows filtered side by side, eight lanes.
#include "platform/d3d9/pipeline/QuadBilinearWide.h"

#if D3D9SW_QUAD_VECTOR_PATHS
#include "platform/d3d9/pipeline/QuadFootprints.h"
#include "platform/d3d9/pipeline/UnormTexels.h"

#include <immintrin.h>

namespace d3d9sw {

namespace {

// One level's footprints as eight lanes: the quad's four lanes on the top texel row in the low half, on the bottom
// row in the high half; their left and right texels, and the weights of x (low half) and y (high half).
struct RowTexels {
    __m256i left;
    __m256i right;
    __m256 weights;
};

#define WIDE [[gnu::target("avx2"), gnu::always_inline]] inline

WIDE __m128 lerp(__m128 from, __m128 to, __m128 weight)
{
    return _mm_add_ps(from, _mm_mul_ps(_mm_sub_ps(to, from), weight));
}

WIDE __m256 lerp(__m256 from, __m256 to, __m256 weight)
{
    return _mm256_add_ps(from, _mm256_mul_ps(_mm256_sub_ps(to, from), weight));
}

// floor4 on eight lanes.
WIDE __m256 floor8(__m256 v)
{
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 small = _mm256_cmp_ps(_mm256_andnot_ps(sign, v), _mm256_set1_ps(8388608.0f), _CMP_LT_OS);
    const __m256 truncated = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(v));
    const __m256 floored =
        _mm256_or_ps(_mm256_sub_ps(truncated, _mm256_and_ps(_mm256_cmp_ps(truncated, v, _CMP_GT_OS),
                                                            _mm256_set1_ps(1.0f))),
                     _mm256_and_ps(v, sign));
    return _mm256_or_ps(_mm256_and_ps(small, floored), _mm256_andnot_ps(small, v));
}

// flooredToInt4 on eight lanes.
WIDE __m256i flooredToInt8(__m256 v, __m256 floored)
{
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(floored, _mm256_set1_ps(-1073741824.0f)),
                                         _mm256_set1_ps(1073741824.0f));
    return _mm256_and_si256(_mm256_cvttps_epi32(clamped), _mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_ORD_Q)));
}

// A quad's top texel pair in the low half, its bottom pair in the high half, from `offset` bytes into the level.
WIDE __m256i texelPairs(const Image& image, std::uint32_t offset)
{
    const std::uint8_t* top = image.bits() + offset;
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top))),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + image.pitch())), 1);
}

// The texels of lanes' footprints that lie within a level of fewer than 2^31 bytes, x in the low half of `first`
// and y in the high half: each lane's top and bottom pairs, eight bytes each, from one offset.
WIDE void insideTexels(const Image& image, __m256i first, RowTexels& out)
{
    const __m128i offsets =
        _mm_add_epi32(_mm_mullo_epi32(_mm256_extracti128_si256(first, 1), _mm_set1_epi32(int(image.pitch()))),
                      _mm_slli_epi32(_mm256_castsi256_si128(first), 2));
    const __m256i pairs0 = texelPairs(image, std::uint32_t(_mm_cvtsi128_si32(offsets)));
    const __m256i pairs1 = texelPairs(image, std::uint32_t(_mm_extract_epi32(offsets, 1)));
    const __m256i pairs2 = texelPairs(image, std::uint32_t(_mm_extract_epi32(offsets, 2)));
    const __m256i pairs3 = texelPairs(image, std::uint32_t(_mm_extract_epi32(offsets, 3)));
    const __m256i pairs01 = _mm256_unpacklo_epi32(pairs0, pairs1);
    const __m256i pairs23 = _mm256_unpacklo_epi32(pairs2, pairs3);
    out.left = _mm256_unpacklo_epi64(pairs01, pairs23);
    out.right = _mm256_unpackhi_epi64(pairs01, pairs23);
}

// Both axes wrapped on sides that are powers of two, eight lanes at once: u's footprints in the low half, v's in
// the high one, as axisFootprints works them out for each.
WIDE void wrappedRowTexels(const Image& image, const float (&u)[4], const float (&v)[4], RowTexels& out)
{
    const int width = int(image.width()), height = int(image.height());
    const __m256 sizes = _mm256_setr_m128(_mm_set1_ps(float(image.width())), _mm_set1_ps(float(image.height())));
    const __m256 coordinates = _mm256_setr_m128(_mm_loadu_ps(u), _mm_loadu_ps(v));
    const __m256 texels = _mm256_sub_ps(_mm256_mul_ps(coordinates, sizes), _mm256_set1_ps(0.5f));
    const __m256 floored = floor8(texels);
    out.weights = _mm256_sub_ps(texels, floored);
    const __m256i mask = _mm256_setr_m128i(_mm_set1_epi32(width - 1), _mm_set1_epi32(height - 1));
    const __m256i first = _mm256_and_si256(flooredToInt8(texels, floored), mask);
    const bool inside = _mm256_movemask_epi8(_mm256_cmpeq_epi32(first, mask)) == 0;
    if (inside && image.byteSize() <= 0x7FFFFFFF)
        return insideTexels(image, first, out);
    alignas(32) int firsts[8], seconds[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(firsts), first);
    _mm256_store_si256(reinterpret_cast<__m256i*>(seconds),
                       _mm256_and_si256(_mm256_add_epi32(first, _mm256_set1_epi32(1)), mask));
    const int(&x)[4] = *reinterpret_cast<const int(*)[4]>(firsts);
    const int(&y)[4] = *reinterpret_cast<const int(*)[4]>(firsts + 4);
    const int(&x1)[4] = *reinterpret_cast<const int(*)[4]>(seconds);
    const int(&y1)[4] = *reinterpret_cast<const int(*)[4]>(seconds + 4);
    out.left = _mm256_setr_m128i(quad::texels(image, x, y), quad::texels(image, x, y1));
    out.right = _mm256_setr_m128i(quad::texels(image, x1, y), quad::texels(image, x1, y1));
}

WIDE bool powerOfTwo(std::uint32_t side) { return (side & (side - 1)) == 0; }

WIDE void rowTexels(const Image& image, const float (&u)[4], const float (&v)[4], DWORD addressU, DWORD addressV,
                    RowTexels& out)
{
    if (addressU == D3DTADDRESS_WRAP && addressV == D3DTADDRESS_WRAP && powerOfTwo(image.width()) &&
        powerOfTwo(image.height()))
        return wrappedRowTexels(image, u, v, out);
    quad::LevelTexels level;
    quad::levelTexels(image, u, v, addressU, addressV, level);
    out.left = _mm256_setr_m128i(level.corners[0], level.corners[2]);
    out.right = _mm256_setr_m128i(level.corners[1], level.corners[3]);
    out.weights = _mm256_setr_m128(level.xs.weight, level.ys.weight);
}

// The lanes' channels of one level filtered, as filteredChannels filters them: both rows along x at once, then
// the top row towards the bottom one.
WIDE void filteredChannels(const RowTexels& level, __m128 (&out)[4])
{
    __m256 left[4], right[4];
    unormChannels(level.left, left);
    unormChannels(level.right, right);
    const __m256 alongX = _mm256_permute2f128_ps(level.weights, level.weights, 0x00);
    const __m128 alongY = _mm256_extractf128_ps(level.weights, 1);
    for (int c = 0; c < 4; ++c) {
        const __m256 rows = lerp(left[c], right[c], alongX);
        out[c] = lerp(_mm256_castps256_ps128(rows), _mm256_extractf128_ps(rows, 1), alongY);
    }
}

#undef WIDE

}

void bilinearQuadWide(const Image& image, const float (&u)[4], const float (&v)[4], DWORD addressU, DWORD addressV,
                      ChannelRows out)
{
    RowTexels level;
    rowTexels(image, u, v, addressU, addressV, level);
    __m128 channels[4];
    filteredChannels(level, channels);
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(out.row(c), channels[c]);
}

void trilinearQuadWide(const Image& near, const Image& far, const float (&u)[4], const float (&v)[4],
                       DWORD addressU, DWORD addressV, float weight, ChannelRows out)
{
    RowTexels nearTexels, farTexels;
    rowTexels(near, u, v, addressU, addressV, nearTexels);
    rowTexels(far, u, v, addressU, addressV, farTexels);
    __m128 nearChannels[4], farChannels[4];
    filteredChannels(nearTexels, nearChannels);
    filteredChannels(farTexels, farChannels);
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(out.row(c), lerp(nearChannels[c], farChannels[c], _mm_set1_ps(weight)));
}

}

#endif
