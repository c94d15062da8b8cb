// The trilinear quad filter on processors with AVX-512: both levels' top and bottom texel rows filtered at once.
#include "platform/d3d9/pipeline/QuadBilinearWide.h"

#if D3D9SW_QUAD_VECTOR_PATHS
#include "platform/d3d9/pipeline/UnormTexels.h"
#include "platform/d3d9/pipeline/WiderSteps.h"

#include <cstring>

namespace d3d9sw {

namespace {

using namespace wider;

// Sixteen lanes: the near level's lanes on its top texel row, then on its bottom row, then the far level's likewise.
// Each lane's left and right texels, and the weights along x and y that each lane's row blend takes.
struct LevelRows {
    __m512i left;
    __m512i right;
    __m512 alongX;
    __m256 alongY;  // the near level's four lanes, then the far level's
};


D3D9SW_WIDER __m512i quarters(const __m128i (&parts)[4])
{
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_setr_m128i(parts[0], parts[1])),
                              _mm256_setr_m128i(parts[2], parts[3]), 1);
}

// The lanes' texels when every footprint lies inside its level: each lane's top and bottom texel pairs, eight bytes
// each, from the offset of its top left texel (the near level's lanes first).
D3D9SW_WIDER void insideTexels(const Image& near, const Image& far, __m256i topLefts, LevelRows& out)
{
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), topLefts);
    __m128i tops[4], bottoms[4];
    for (int pair = 0; pair < 4; ++pair) {
        const Image& level = pair < 2 ? near : far;
        const std::uint8_t* lower = level.bits() + at[2 * pair];
        const std::uint8_t* upper = level.bits() + at[2 * pair + 1];
        tops[pair] = pairOfPairs(lower, upper);
        bottoms[pair] = pairOfPairs(lower + level.pitch(), upper + level.pitch());
    }
    const __m512i topPairs = quarters(tops);
    const __m512i bottomPairs = quarters(bottoms);
    out.left = _mm512_permutex2var_epi32(
        topPairs, _mm512_setr_epi32(0, 2, 4, 6, 16, 18, 20, 22, 8, 10, 12, 14, 24, 26, 28, 30), bottomPairs);
    out.right = _mm512_permutex2var_epi32(
        topPairs, _mm512_setr_epi32(1, 3, 5, 7, 17, 19, 21, 23, 9, 11, 13, 15, 25, 27, 29, 31), bottomPairs);
}

// The lanes' texels when some footprint wraps around an edge: each texel from its own offset, [corner][lane] with
// the corners top left, top right, bottom left, bottom right.
D3D9SW_WIDER void wrappedTexels(const Image& near, const Image& far, const __m256i (&corners)[4], LevelRows& out)
{
    alignas(32) std::uint32_t at[4][8];
    for (int corner = 0; corner < 4; ++corner)
        _mm256_store_si256(reinterpret_cast<__m256i*>(at[corner]), corners[corner]);
    alignas(64) std::uint32_t left[16], right[16];
    for (int lane = 0; lane < 8; ++lane) {
        const std::uint8_t* bits = (lane < 4 ? near : far).bits();
        const int top = lane + (lane & 4), bottom = top + 4;
        std::memcpy(&left[top], bits + at[0][lane], 4);
        std::memcpy(&right[top], bits + at[1][lane], 4);
        std::memcpy(&left[bottom], bits + at[2][lane], 4);
        std::memcpy(&right[bottom], bits + at[3][lane], 4);
    }
    out.left = _mm512_load_si512(left);
    out.right = _mm512_load_si512(right);
}

// The lanes' texels from the levels' paired rows, each lane's footprint one 16-byte read at its top left texel:
// `first` holds the lanes' wrapped x on lanes 0-7 and y on lanes 8-15 (the near level's lanes first).
D3D9SW_WIDER void pairedTexels(const Image& near, const Image& far, __m512i first, LevelRows& out)
{
    const PairedRows& nearPairs = near.pairedRows();
    const PairedRows& farPairs = far.pairedRows();
    // A row of pairs is (width + 1) * 8 bytes, the width a power of two: y * width * 8 by a shift, plus y * 8.
    const __m256i widthShifts = _mm256_setr_m128i(_mm_set1_epi32(__builtin_ctz(near.width()) + 3),
                                                  _mm_set1_epi32(__builtin_ctz(far.width()) + 3));
    const __m256i ys = _mm512_extracti64x4_epi64(first, 1);
    const __m256i xs = _mm512_castsi512_si256(first);
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                       _mm256_add_epi32(_mm256_sllv_epi32(ys, widthShifts),
                                        _mm256_slli_epi32(_mm256_add_epi32(ys, xs), 3)));
    const auto footprint = [&](int lane) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>((lane < 4 ? nearPairs : farPairs).bits() + at[lane]));
    };
    // Each level's four footprints: top left, bottom left, top right, bottom right of lanes 0 to 3.
    __m512i nears = _mm512_castsi128_si512(footprint(0));
    __m512i fars = _mm512_castsi128_si512(footprint(4));
    for (int lane = 1; lane < 4; ++lane) {
        nears = _mm512_mask_broadcast_i32x4(nears, __mmask16(0xF << (4 * lane)), footprint(lane));
        fars = _mm512_mask_broadcast_i32x4(fars, __mmask16(0xF << (4 * lane)), footprint(lane + 4));
    }
    out.left = _mm512_permutex2var_epi32(
        nears, _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 16, 20, 24, 28, 17, 21, 25, 29), fars);
    out.right = _mm512_permutex2var_epi32(
        nears, _mm512_setr_epi32(2, 6, 10, 14, 3, 7, 11, 15, 18, 22, 26, 30, 19, 23, 27, 31), fars);
}

// Both levels' footprints, both wrapped on sides that are powers of two, worked out as wrappedRowTexels works them
// out for each level; read from the paired rows when `paired`.
D3D9SW_WIDER void wrappedRows(const Image& near, const Image& far, const float (&u)[4], const float (&v)[4],
                              bool paired, LevelRows& out)
{
    // Lanes 0-3 x and 4-7 x of the near and far levels, 8-11 and 12-15 y likewise.
    const __m256 widths = _mm256_setr_m128(_mm_set1_ps(float(near.width())), _mm_set1_ps(float(far.width())));
    const __m256 heights = _mm256_setr_m128(_mm_set1_ps(float(near.height())), _mm_set1_ps(float(far.height())));
    const __m512 sizes = _mm512_insertf32x8(_mm512_castps256_ps512(widths), heights, 1);
    const __m128 us = _mm_loadu_ps(u), vs = _mm_loadu_ps(v);
    const __m512 coordinates =
        _mm512_insertf32x8(_mm512_castps256_ps512(_mm256_setr_m128(us, us)), _mm256_setr_m128(vs, vs), 1);
    const __m512 texels = _mm512_sub_ps(_mm512_mul_ps(coordinates, sizes), _mm512_set1_ps(0.5f));
    const __m512i masks = _mm512_sub_epi32(_mm512_cvttps_epi32(sizes), _mm512_set1_epi32(1));
    const __m512i first = wrappedFloors16(texels, masks);
    const __m512 weights = _mm512_sub_ps(texels, floor16(texels));
    out.alongX = _mm512_permutexvar_ps(_mm512_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7), weights);
    out.alongY = _mm512_extractf32x8_ps(weights, 1);
    if (paired)
        return pairedTexels(near, far, first, out);
    const __m256i pitches = _mm256_setr_m128i(_mm_set1_epi32(int(near.pitch())), _mm_set1_epi32(int(far.pitch())));
    const __m256i xs = _mm256_slli_epi32(_mm512_castsi512_si256(first), 2);
    const __m256i rows = _mm256_mullo_epi32(_mm512_extracti64x4_epi64(first, 1), pitches);
    if (_mm512_cmpeq_epi32_mask(first, masks) == 0)
        return insideTexels(near, far, _mm256_add_epi32(rows, xs), out);
    const __m512i second = _mm512_and_si512(_mm512_add_epi32(first, _mm512_set1_epi32(1)), masks);
    const __m256i nextXs = _mm256_slli_epi32(_mm512_castsi512_si256(second), 2);
    const __m256i nextRows = _mm256_mullo_epi32(_mm512_extracti64x4_epi64(second, 1), pitches);
    const __m256i corners[4] = {_mm256_add_epi32(rows, xs), _mm256_add_epi32(rows, nextXs),
                                _mm256_add_epi32(nextRows, xs), _mm256_add_epi32(nextRows, nextXs)};
    wrappedTexels(near, far, corners, out);
}

// Channel c of the lanes filtered from their rows and mixed across the levels by `across`.
D3D9SW_WIDER __m128 filteredChannel(const LevelRows& rows, const __m512 (&left)[4], const __m512 (&right)[4], int c,
                                    __m128 across)
{
    // Quarters near top, near bottom, far top, far bottom; rearranged as both top rows, then both bottom rows.
    const __m512 blended = lerp(left[c], right[c], rows.alongX);
    const __m512 byRow = _mm512_shuffle_f32x4(blended, blended, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256 levels = lerp(_mm512_castps512_ps256(byRow), _mm512_extractf32x8_ps(byRow, 1), rows.alongY);
    return lerp(_mm256_castps256_ps128(levels), _mm256_extractf128_ps(levels, 1), across);
}

// Two quads' rows, each blended along x into quarters near top, near bottom, far top, far bottom, blended along y:
// quarters the first's near and far level, then the second's.
D3D9SW_WIDER __m512 levelsOfPair(__m512 first, __m512 second, const LevelRows& firstRows, const LevelRows& secondRows)
{
    const __m512 tops = _mm512_shuffle_f32x4(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    const __m512 bottoms = _mm512_shuffle_f32x4(first, second, _MM_SHUFFLE(3, 1, 3, 1));
    const __m512 alongY = _mm512_insertf32x8(_mm512_castps256_ps512(firstRows.alongY), secondRows.alongY, 1);
    return lerp(tops, bottoms, alongY);
}

// Two quads side by side, each as trilinearQuadWider filters it: the second's lanes are lanes 4 to 7 of (u, v) and
// of each row written. Both quads' texels are read before either is filtered, so that the reads overlap.
D3D9SW_WIDER void pairSideBySide(const Image& near, const Image& far, const float (&u)[8], const float (&v)[8],
                                 float weight, ChannelRows out)
{
    const auto quad = [](const float* lanes, int n) -> const float(&)[4] {
        return *reinterpret_cast<const float(*)[4]>(lanes + 4 * n);
    };
    LevelRows rows[2];
    const bool paired = bothPaired(near, far);
    for (int n = 0; n < 2; ++n)
        wrappedRows(near, far, quad(u, n), quad(v, n), paired, rows[n]);
    __m512 alongX[2][4];
    for (int n = 0; n < 2; ++n) {
        __m512 left[4], right[4];
        unormChannels(rows[n].left, left);
        unormChannels(rows[n].right, right);
        for (int c = 0; c < 4; ++c)
            alongX[n][c] = lerp(left[c], right[c], rows[n].alongX);
    }
    const __m256 across = _mm256_set1_ps(weight);
    for (int c = 0; c < 4; ++c) {
        const __m512 first = levelsOfPair(alongX[0][c], alongX[1][c], rows[0], rows[1]);
        const __m512 levels = _mm512_shuffle_f32x4(first, first, _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_ps(out.row(c), lerp(_mm512_castps512_ps256(levels), _mm512_extractf32x8_ps(levels, 1), across));
    }
}

}

void trilinearQuadWider(const Image& near, const Image& far, const float (&u)[4], const float (&v)[4],
                        DWORD addressU, DWORD addressV, float weight, ChannelRows out)
{
    if (addressU != D3DTADDRESS_WRAP || addressV != D3DTADDRESS_WRAP || !wrapsWhole(near) || !wrapsWhole(far))
        return trilinearQuadWide(near, far, u, v, addressU, addressV, weight, out);
    LevelRows rows;
    wrappedRows(near, far, u, v, bothPaired(near, far), rows);
    __m512 left[4], right[4];
    unormChannels(rows.left, left);
    unormChannels(rows.right, right);
    const __m128 across = _mm_set1_ps(weight);
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(out.row(c), filteredChannel(rows, left, right, c, across));
}

void trilinearQuadPairWider(const Image& near, const Image& far, const float (&u)[8], const float (&v)[8],
                            DWORD addressU, DWORD addressV, float weight, ChannelRows out)
{
    if (addressU == D3DTADDRESS_WRAP && addressV == D3DTADDRESS_WRAP && wrapsWhole(near) && wrapsWhole(far))
        return pairSideBySide(near, far, u, v, weight, out);
    const float weights[2] = {weight, weight};
    quadsInTurn(near, far, u, v, addressU, addressV, weights, out);
}

}

#endif
