// The sixteen-lane trilinear filter of four quads at once on processors with AVX-512, each quad in a quarter of every
// vector from its texel reads to its result.
#include "platform/d3d9/pipeline/QuadBilinearWide.h"

#if D3D9SW_QUAD_VECTOR_PATHS
#include "platform/d3d9/pipeline/UnormTexels.h"
#include "platform/d3d9/pipeline/WiderSteps.h"

#include <cstring>

namespace d3d9sw {

namespace {

using namespace wider;

// A batch of four quads keeps quad k in the k-th 128-bit quarter of every vector from its texel reads to its result,
// so that every step after the reads shuffles only within quarters. One level's texel coordinates for the batch's
// sixteen lanes in their order: whole (wrapped) and fractional.
struct BatchCoordinates {
    __m512i x;
    __m512i y;
    __m512 alongX;
    __m512 alongY;
};

D3D9SW_WIDER BatchCoordinates batchCoordinates(const Image& level, __m512 u, __m512 v)
{
    const __m512 x = _mm512_sub_ps(_mm512_mul_ps(u, _mm512_set1_ps(float(level.width()))), _mm512_set1_ps(0.5f));
    const __m512 y = _mm512_sub_ps(_mm512_mul_ps(v, _mm512_set1_ps(float(level.height()))), _mm512_set1_ps(0.5f));
    return {wrappedFloors16(x, _mm512_set1_epi32(int(level.width() - 1))),
            wrappedFloors16(y, _mm512_set1_epi32(int(level.height() - 1))), _mm512_sub_ps(x, floor16(x)),
            _mm512_sub_ps(y, floor16(y))};
}

// One level's footprints, [lane][quarter k] the footprint of quad k's lane, from those of the batch's lanes in order.
D3D9SW_WIDER void inQuarters(const __m128i (&footprints)[16], __m512i (&out)[4])
{
    for (int lane = 0; lane < 4; ++lane) {
        const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(footprints[lane]), footprints[lane + 4], 1);
        const __m256i high =
            _mm256_inserti128_si256(_mm256_castsi128_si256(footprints[lane + 8]), footprints[lane + 12], 1);
        out[lane] = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
    }
}

// The footprints as top left, bottom left, top right, bottom right, each one read from the level's paired rows.
D3D9SW_WIDER void pairedBatchFootprints(const Image& level, const BatchCoordinates& at, __m512i (&out)[4])
{
    const __m128i widthShift = _mm_cvtsi32_si128(__builtin_ctz(level.width()) + 3);
    alignas(64) std::uint32_t offsets[16];
    _mm512_store_si512(offsets, _mm512_add_epi32(_mm512_sll_epi32(at.y, widthShift),
                                                 _mm512_slli_epi32(_mm512_add_epi32(at.y, at.x), 3)));
    const std::uint8_t* pairs = level.pairedRows().bits();
    __m128i footprints[16];
    for (int lane = 0; lane < 16; ++lane)
        footprints[lane] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + offsets[lane]));
    inQuarters(footprints, out);
}

// The same footprints when none wraps around an edge: each its top and bottom pairs of texels from the level's rows,
// put in the paired order.
D3D9SW_WIDER void insideBatchFootprints(const Image& level, __m512i topLefts, __m512i (&out)[4])
{
    alignas(64) std::uint32_t offsets[16];
    _mm512_store_si512(offsets, topLefts);
    __m128i footprints[16];
    for (int lane = 0; lane < 16; ++lane) {
        const std::uint8_t* top = level.bits() + offsets[lane];
        footprints[lane] = pairOfPairs(top, top + level.pitch());
    }
    inQuarters(footprints, out);
    for (__m512i& quarters : out)
        quarters = _mm512_shuffle_epi32(quarters, _MM_PERM_DBCA);
}

// The same footprints read from the level's rows, each texel at its own wrapped offset where any wraps.
D3D9SW_WIDER void rowBatchFootprints(const Image& level, const BatchCoordinates& at, __m512i (&out)[4])
{
    const __m512i pitch = _mm512_set1_epi32(int(level.pitch()));
    const __m512i lastX = _mm512_set1_epi32(int(level.width() - 1)), lastY = _mm512_set1_epi32(int(level.height() - 1));
    const __m512i rows = _mm512_mullo_epi32(at.y, pitch), xs = _mm512_slli_epi32(at.x, 2);
    if ((_mm512_cmpeq_epi32_mask(at.x, lastX) | _mm512_cmpeq_epi32_mask(at.y, lastY)) == 0)
        return insideBatchFootprints(level, _mm512_add_epi32(rows, xs), out);
    const __m512i nextXs = _mm512_and_si512(_mm512_add_epi32(at.x, _mm512_set1_epi32(1)), lastX);
    const __m512i nextYs = _mm512_and_si512(_mm512_add_epi32(at.y, _mm512_set1_epi32(1)), lastY);
    const __m512i nextRows = _mm512_mullo_epi32(nextYs, pitch), nextXBytes = _mm512_slli_epi32(nextXs, 2);
    alignas(64) std::uint32_t corners[4][16];
    _mm512_store_si512(corners[0], _mm512_add_epi32(rows, xs));
    _mm512_store_si512(corners[1], _mm512_add_epi32(nextRows, xs));
    _mm512_store_si512(corners[2], _mm512_add_epi32(rows, nextXBytes));
    _mm512_store_si512(corners[3], _mm512_add_epi32(nextRows, nextXBytes));
    alignas(64) std::uint32_t texels[4][16];
    for (int lane = 0; lane < 16; ++lane)
        for (int corner = 0; corner < 4; ++corner)
            std::memcpy(&texels[lane % 4][4 * (lane / 4) + corner], level.bits() + corners[corner][lane], 4);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = _mm512_load_si512(texels[lane]);
}

D3D9SW_WIDER void batchFootprints(const Image& level, const BatchCoordinates& at, bool paired, __m512i (&out)[4])
{
    if (paired)
        return pairedBatchFootprints(level, at, out);
    rowBatchFootprints(level, at, out);
}

// Lane `Lane` of every quad blended along x: channel c's quarters near top, near bottom, far top, far bottom.
template <int Lane>
D3D9SW_WIDER void blendLaneAlongX(__m512i nearFootprints, __m512i farFootprints, __m512 nearAlongX, __m512 farAlongX,
                                  __m512 (&out)[4])
{
    const __m512 nears = _mm512_castsi512_ps(nearFootprints), fars = _mm512_castsi512_ps(farFootprints);
    __m512 left[4], right[4];
    unormChannels(_mm512_castps_si512(_mm512_shuffle_ps(nears, fars, _MM_SHUFFLE(1, 0, 1, 0))), left);
    unormChannels(_mm512_castps_si512(_mm512_shuffle_ps(nears, fars, _MM_SHUFFLE(3, 2, 3, 2))), right);
    const __m512 weight = _mm512_shuffle_ps(nearAlongX, farAlongX, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
    for (int c = 0; c < 4; ++c)
        out[c] = lerp(left[c], right[c], weight);
}

// Four quads, each as trilinearQuadWider filters it with its own weight, every lane through the same operations in
// the same order. Quad k's quarter after each step: lane i near top, near bottom, far top, far bottom after the blend
// along x; lanes i and i + 1 near and far after the blend along y; lanes 0 to 3 after the blend across the levels.
D3D9SW_WIDER void batchInQuarters(const Image& near, const Image& far, const float (&u)[16], const float (&v)[16],
                                  const float (&weights)[4], ChannelRows out)
{
    const __m512 us = _mm512_loadu_ps(u), vs = _mm512_loadu_ps(v);
    const BatchCoordinates nearAt = batchCoordinates(near, us, vs), farAt = batchCoordinates(far, us, vs);
    const bool paired = bothPaired(near, far);
    __m512i nearFootprints[4], farFootprints[4];
    batchFootprints(near, nearAt, paired, nearFootprints);
    batchFootprints(far, farAt, paired, farFootprints);
    __m512 alongX[4][4];
    blendLaneAlongX<0>(nearFootprints[0], farFootprints[0], nearAt.alongX, farAt.alongX, alongX[0]);
    blendLaneAlongX<1>(nearFootprints[1], farFootprints[1], nearAt.alongX, farAt.alongX, alongX[1]);
    blendLaneAlongX<2>(nearFootprints[2], farFootprints[2], nearAt.alongX, farAt.alongX, alongX[2]);
    blendLaneAlongX<3>(nearFootprints[3], farFootprints[3], nearAt.alongX, farAt.alongX, alongX[3]);
    const __m512 firstAlongY = _mm512_unpacklo_ps(nearAt.alongY, farAt.alongY);
    const __m512 secondAlongY = _mm512_unpackhi_ps(nearAt.alongY, farAt.alongY);
    const __m512 across = _mm512_permutexvar_ps(_mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3),
                                                _mm512_castps128_ps512(_mm_loadu_ps(weights)));
    for (int c = 0; c < 4; ++c) {
        const __m512 first = lerp(_mm512_shuffle_ps(alongX[0][c], alongX[1][c], _MM_SHUFFLE(2, 0, 2, 0)),
                                  _mm512_shuffle_ps(alongX[0][c], alongX[1][c], _MM_SHUFFLE(3, 1, 3, 1)), firstAlongY);
        const __m512 second = lerp(_mm512_shuffle_ps(alongX[2][c], alongX[3][c], _MM_SHUFFLE(2, 0, 2, 0)),
                                   _mm512_shuffle_ps(alongX[2][c], alongX[3][c], _MM_SHUFFLE(3, 1, 3, 1)),
                                   secondAlongY);
        _mm512_storeu_ps(out.row(c), lerp(_mm512_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)),
                                          _mm512_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)), across));
    }
}

}

void trilinearQuadBatchWider(const Image& near, const Image& far, const float (&u)[16], const float (&v)[16],
                             DWORD addressU, DWORD addressV, const float (&weights)[4], ChannelRows out)
{
    if (addressU == D3DTADDRESS_WRAP && addressV == D3DTADDRESS_WRAP && wrapsWhole(near) && wrapsWhole(far))
        return batchInQuarters(near, far, u, v, weights, out);
    quadsInTurn(near, far, u, v, addressU, addressV, weights, out);
}

}

#endif
