// The builds of the quad filters that bilinearQuad and trilinearQuad choose between when the program is loaded.
#pragma once

#include "platform/d3d9/pipeline/CpuFeatures.h"
#include "platform/d3d9/pipeline/QuadBilinear.h"

namespace d3d9sw {

// Four lanes wide, for any x86-64 processor.
void bilinearQuadNarrow(const Image& image, const float (&u)[4], const float (&v)[4], DWORD addressU,
                        DWORD addressV, ChannelRows out);
void trilinearQuadNarrow(const Image& near, const Image& far, const float (&u)[4], const float (&v)[4],
                         DWORD addressU, DWORD addressV, float weight, ChannelRows out);
// One quad after the other, each through trilinearQuad.
void trilinearQuadPairInTurn(const Image& near, const Image& far, const float (&u)[8], const float (&v)[8],
                             DWORD addressU, DWORD addressV, float weight, ChannelRows out);
// One quad after the other, each through trilinearQuad.
void trilinearQuadBatchInTurn(const Image& near, const Image& far, const float (&u)[16], const float (&v)[16],
                              DWORD addressU, DWORD addressV, const float (&weights)[4], ChannelRows out);

#if D3D9SW_QUAD_VECTOR_PATHS
// Eight lanes wide, each level's top and bottom texel rows side by side, where the processor has AVX2: the same
// operations in the same order on every lane, so the same results.
[[gnu::target("avx2")]] void bilinearQuadWide(const Image& image, const float (&u)[4], const float (&v)[4],
                                              DWORD addressU, DWORD addressV, ChannelRows out);
[[gnu::target("avx2")]] void trilinearQuadWide(const Image& near, const Image& far, const float (&u)[4],
                                               const float (&v)[4], DWORD addressU, DWORD addressV, float weight,
                                               ChannelRows out);

// Sixteen lanes wide, both levels' rows side by side, where the processor has AVX-512: levels wrapped on sides that
// are powers of two (of fewer than 2^31 bytes); trilinearQuadWide takes the others.
[[gnu::target("avx512f,avx512bw,avx512dq,avx512vl")]] void trilinearQuadWider(const Image& near, const Image& far,
                                                                               const float (&u)[4], const float (&v)[4],
                                                                               DWORD addressU, DWORD addressV,
                                                                               float weight, ChannelRows out);

// Two and four quads filtered side by side, each as trilinearQuadWider filters it (the four each with its weight).
[[gnu::target("avx512f,avx512bw,avx512dq,avx512vl")]] void trilinearQuadPairWider(const Image& near, const Image& far,
                                                                                   const float (&u)[8],
                                                                                   const float (&v)[8],
                                                                                   DWORD addressU, DWORD addressV,
                                                                                   float weight, ChannelRows out);
[[gnu::target("avx512f,avx512bw,avx512dq,avx512vl")]] void trilinearQuadBatchWider(const Image& near, const Image& far,
                                                                                    const float (&u)[16],
                                                                                    const float (&v)[16],
                                                                                    DWORD addressU, DWORD addressV,
                                                                                    const float (&weights)[4],
                                                                                    ChannelRows out);

#endif

}
