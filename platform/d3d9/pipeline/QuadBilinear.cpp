// Bilinear filtering of A8R8G8B8 texels for the four lanes of a quad at once, each channel across the lanes.
#include "platform/d3d9/pipeline/QuadBilinearWide.h"

#include "platform/d3d9/pipeline/CpuFeatures.h"
#include "platform/d3d9/pipeline/QuadFootprints.h"
#include "platform/d3d9/pipeline/UnormTexels.h"

namespace d3d9sw {

namespace {

using quad::LevelTexels;
using quad::levelTexels;

// Computes from + (to - from) * weight, so 0.25 towards 0.75 at weight 0.5 gives 0.5. The wider
// builds take the same steps in the same order; regrouping or fusing them here could round
// differently and make results depend on the processor.
__m128 lerp(__m128 from, __m128 to, __m128 weight)
{
    return _mm_add_ps(from, _mm_mul_ps(_mm_sub_ps(to, from), weight));
}

// The lanes' channels of one level filtered: [channel] red, green, blue, alpha.
[[gnu::always_inline]] inline void filteredChannels(const LevelTexels& level, __m128 (&out)[4])
{
    // Indexed [corner][channel], each entry holding the four lanes; the corners run top left, top
    // right, bottom left, bottom right.
    __m128 corners[4][4];
    for (int corner = 0; corner < 4; ++corner)
        unormChannels(level.corners[corner], corners[corner]);
    for (int c = 0; c < 4; ++c) {
        // Along x first, then y. With corners 0, 1, 1, 1 and weights 0.25 for x and 0.5 for y, top
        // is 0.25, bottom is 1 and the result is 0.625.
        const __m128 top = lerp(corners[0][c], corners[1][c], level.xs.weight);
        const __m128 bottom = lerp(corners[2][c], corners[3][c], level.xs.weight);
        out[c] = lerp(top, bottom, level.ys.weight);
    }
}

}

void bilinearQuadNarrow(const Image& image, const float (&u)[4], const float (&v)[4], DWORD addressU,
                        DWORD addressV, ChannelRows out)
{
    LevelTexels level;
    levelTexels(image, u, v, addressU, addressV, level);
    __m128 channels[4];
    filteredChannels(level, channels);
    // The store is unaligned because a row may start at any float, and it writes just four floats,
    // leaving the rest of a wider row to neighbouring quads.
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(out.row(c), channels[c]);
}

void trilinearQuadNarrow(const Image& near, const Image& far, const float (&u)[4], const float (&v)[4],
                         DWORD addressU, DWORD addressV, float weight, ChannelRows out)
{
    LevelTexels nearTexels, farTexels;
    levelTexels(near, u, v, addressU, addressV, nearTexels);
    levelTexels(far, u, v, addressU, addressV, farTexels);
    __m128 nearChannels[4], farChannels[4];
    filteredChannels(nearTexels, nearChannels);
    filteredChannels(farTexels, farChannels);
    // One weight serves all four lanes: near 0.2 and far 0.6 at weight 0.25 give 0.3, and weight 0
    // gives the near level.
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(out.row(c), lerp(nearChannels[c], farChannels[c], _mm_set1_ps(weight)));
}

// Quad `quad`'s four lanes of coordinates side by side.
const float (&ofQuad(const float* lanes, int quad))[4]
{
    // A view into the caller's array, not a copy: quad 1 starts at lane 4, and the array must hold
    // at least 4 * quad + 4 floats.
    return *reinterpret_cast<const float(*)[4]>(lanes + 4 * quad);
}

// Calls trilinearQuad rather than the narrow build, so each quad still gets the widest single-quad
// filter chosen for the processor.
void trilinearQuadPairInTurn(const Image& near, const Image& far, const float (&u)[8], const float (&v)[8],
                             DWORD addressU, DWORD addressV, float weight, ChannelRows out)
{
    trilinearQuad(near, far, ofQuad(u, 0), ofQuad(v, 0), addressU, addressV, weight, out);
    // Shifting the start while keeping the stride puts the second quad beside the first in every
    // row. The stride must be at least 8: at 8, its green goes to floats 12 to 15; at 4, its red
    // would overwrite the first quad's green.
    trilinearQuad(near, far, ofQuad(u, 1), ofQuad(v, 1), addressU, addressV, weight, {out.first + 4, out.stride});
}

void trilinearQuadBatchInTurn(const Image& near, const Image& far, const float (&u)[16], const float (&v)[16],
                              DWORD addressU, DWORD addressV, const float (&weights)[4], ChannelRows out)
{
    // Quad 3 writes floats 12 to 15 of each row, so rows need a stride of at least 16 here.
    for (int n = 0; n < 4; ++n)
        trilinearQuad(near, far, ofQuad(u, n), ofQuad(v, n), addressU, addressV, weights[n],
                      {out.first + 4 * n, out.stride});
}

#if D3D9SW_QUAD_VECTOR_PATHS

namespace {

// The filters the processor runs, chosen once while the program is loaded, before any sanitizer's runtime is ready:
// so no sanitizer instruments the choosers.
extern "C" {
// The ifunc attribute below names its chooser in a string, hence the C linkage for a plain name
// and `used` to keep a function that no code calls.
[[gnu::used, gnu::no_sanitize("address", "undefined", "thread")]] static decltype(&bilinearQuadNarrow)
d3d9swBilinearFilter()
{
    return processorHasAvx2() ? bilinearQuadWide : bilinearQuadNarrow;
}

[[gnu::used, gnu::no_sanitize("address", "undefined", "thread")]] static decltype(&trilinearQuadNarrow)
d3d9swTrilinearFilter()
{
    // The widest build is tested first. It hands levels it can't take to trilinearQuadWide, so a
    // processor accepted here must run AVX2 as well.
    if (processorHasAvx512())
        return trilinearQuadWider;
    return processorHasAvx2() ? trilinearQuadWide : trilinearQuadNarrow;
}

[[gnu::used, gnu::no_sanitize("address", "undefined", "thread")]] static decltype(&trilinearQuadPairInTurn)
d3d9swTrilinearPairFilter()
{
    // There is no AVX2 build for pairs; such a processor takes the in-turn version, whose
    // trilinearQuad calls reach trilinearQuadWide.
    return processorHasAvx512() ? trilinearQuadPairWider : trilinearQuadPairInTurn;
}

[[gnu::used, gnu::no_sanitize("address", "undefined", "thread")]] static decltype(&trilinearQuadBatchInTurn)
d3d9swTrilinearBatchFilter()
{
    return processorHasAvx512() ? trilinearQuadBatchWider : trilinearQuadBatchInTurn;
}
}

}

// Has no body: the loader binds the name to the address its chooser returns, so the signature must
// match that of the builds it chooses from.
[[gnu::ifunc("d3d9swBilinearFilter")]] void bilinearQuad(const Image& image, const float (&u)[4],
                                                        const float (&v)[4], DWORD addressU, DWORD addressV,
                                                        ChannelRows out);
[[gnu::ifunc("d3d9swTrilinearFilter")]] void trilinearQuad(const Image& near, const Image& far, const float (&u)[4],
                                                          const float (&v)[4], DWORD addressU, DWORD addressV,
                                                          float weight, ChannelRows out);
[[gnu::ifunc("d3d9swTrilinearPairFilter")]] void trilinearQuadPair(const Image& near, const Image& far,
                                                                  const float (&u)[8], const float (&v)[8],
                                                                  DWORD addressU, DWORD addressV, float weight,
                                                                  ChannelRows out);
[[gnu::ifunc("d3d9swTrilinearBatchFilter")]] void trilinearQuadBatch(const Image& near, const Image& far,
                                                                    const float (&u)[16], const float (&v)[16],
                                                                    DWORD addressU, DWORD addressV,
                                                                    const float (&weights)[4], ChannelRows out);

#else

// Without the vector paths, the public names are ordinary functions that forward to the narrow
// builds.
void bilinearQuad(const Image& image, const float (&u)[4], const float (&v)[4], DWORD addressU, DWORD addressV,
                  ChannelRows out)
{
    bilinearQuadNarrow(image, u, v, addressU, addressV, out);
}

void trilinearQuad(const Image& near, const Image& far, const float (&u)[4], const float (&v)[4], DWORD addressU,
                   DWORD addressV, float weight, ChannelRows out)
{
    trilinearQuadNarrow(near, far, u, v, addressU, addressV, weight, out);
}

void trilinearQuadPair(const Image& near, const Image& far, const float (&u)[8], const float (&v)[8], DWORD addressU,
                       DWORD addressV, float weight, ChannelRows out)
{
    // Comes back through trilinearQuad above, so the narrow filter runs once per quad.
    trilinearQuadPairInTurn(near, far, u, v, addressU, addressV, weight, out);
}

void trilinearQuadBatch(const Image& near, const Image& far, const float (&u)[16], const float (&v)[16],
                        DWORD addressU, DWORD addressV, const float (&weights)[4], ChannelRows out)
{
    trilinearQuadBatchInTurn(near, far, u, v, addressU, addressV, weights, out);
}

#endif

}
