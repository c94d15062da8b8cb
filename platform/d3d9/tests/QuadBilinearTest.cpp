// The quad filters' builds: the eight- and sixteen-lane ones give the four-lane one's floats, bit for bit.
#include "platform/d3d9/pipeline/CpuFeatures.h"
#include "platform/d3d9/pipeline/QuadBilinearWide.h"
#include "platform/d3d9/pipeline/TexelAddressing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#if D3D9SW_QUAD_VECTOR_PATHS

namespace d3d9sw {
namespace {

// Failure is reported with EXPECT because gtest's ASSERT macros return without a value and can't
// be used in a function that returns an image.
Image randomImage(std::uint32_t width, std::uint32_t height, std::mt19937& random)
{
    Image image;
    EXPECT_EQ(image.allocate(D3DFMT_A8R8G8B8, width, height), D3D_OK);
    for (std::uint64_t i = 0; i < image.byteSize(); ++i)
        image.bits()[i] = std::uint8_t(random());
    return image;
}

// Whether two results hold the same bits in every channel and lane.
::testing::AssertionResult sameBits(const QuadChannels& wide, const QuadChannels& narrow)
{
    // The references keep the array type, so sizeof a is the sixteen bytes of four lanes and not
    // the size of a pointer. Bytes are compared so that equal NaNs match and -0 differs from 0.
    for (int c = 0; c < 4; ++c) {
        const float(&a)[4] = wide[c];
        const float(&b)[4] = narrow[c];
        if (std::memcmp(a, b, sizeof a) != 0)
            return ::testing::AssertionFailure() << "channel " << c << ": " << a[0] << " " << a[1] << " " << a[2]
                                                 << " " << a[3] << " against " << b[0] << " " << b[1] << " " << b[2]
                                                 << " " << b[3];
    }
    return ::testing::AssertionSuccess();
}

// Takes the four-lane filter as the reference and compares the eight-lane build, then the
// sixteen-lane ones, over sizes, pairs of address modes and random quads. Quads are checked first
// alone, then side by side in pairs and batches, where a lane mixed up between neighbours would
// show.
TEST(QuadBilinear, TheWideBuildsGiveTheNarrowBuildsResults)
{
    if (!hasAvx2())
        GTEST_SKIP() << "no AVX2 here";
    // Without AVX-512 the test still compares the eight-lane builds and leaves out only the
    // sixteen-lane part.
    const bool wider = hasAvx512();
    std::mt19937 random(77);
    // Sides that are powers of two (wrapped with a mask) and others, down to one texel; each with its next level.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{16, 16}, {8, 32}, {5, 7}, {16, 3}, {2, 1}, {1, 1}};
    const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, kMirrorOnce};
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float specials[] = {std::nanf(""), kInf, -kInf, 3e9f, -3e9f, -0.0f, 1.0f, 0.999999f};
    std::uniform_real_distribution<float> spread(-2.5f, 2.5f), weights(0.0f, 1.0f);
    for (const auto& [width, height] : sizes) {
        const Image near = randomImage(width, height, random);
        const Image far = randomImage(std::max(1U, width / 2), std::max(1U, height / 2), random);
        for (const DWORD addressU : modes)
            for (const DWORD addressV : modes)
                for (int quad = 0; quad < 200; ++quad) {
                    // Quads 0, 50, 100 and 150 take special values in u, and the quads right after
                    // them in v. The start shifts by one each time, so in quad 50 lane 7 gets
                    // index (1 + 7) % 8 = 0, the NaN.
                    float u[4], v[4];
                    for (int lane = 0; lane < 4; ++lane) {
                        // Mostly near the sample points of a quad, sometimes at a value far outside.
                        u[lane] = quad % 50 == 0 ? specials[(quad / 50 + lane) % 8] : spread(random);
                        v[lane] = quad % 50 == 1 ? specials[(quad / 50 + lane) % 8] : spread(random);
                    }
                    const float weight = weights(random);
                    QuadChannels wide, narrow;
                    bilinearQuadWide(near, u, v, addressU, addressV, rowsOf(wide));
                    bilinearQuadNarrow(near, u, v, addressU, addressV, rowsOf(narrow));
                    EXPECT_TRUE(sameBits(wide, narrow))
                        << width << "x" << height << " modes " << addressU << "," << addressV << " quad " << quad;
                    trilinearQuadWide(near, far, u, v, addressU, addressV, weight, rowsOf(wide));
                    // Overwrites the bilinear reference with the trilinear one. The sixteen-lane
                    // result below is compared with this same value, so nothing may change narrow
                    // in between.
                    trilinearQuadNarrow(near, far, u, v, addressU, addressV, weight, rowsOf(narrow));
                    EXPECT_TRUE(sameBits(wide, narrow))
                        << width << "x" << height << " modes " << addressU << "," << addressV << " quad " << quad;
                    if (!wider)
                        continue;
                    trilinearQuadWider(near, far, u, v, addressU, addressV, weight, rowsOf(wide));
                    EXPECT_TRUE(sameBits(wide, narrow)) << "sixteen lanes: " << width << "x" << height << " modes "
                                                        << addressU << "," << addressV << " quad " << quad;
                    // This quad second after its mirror image in a pair, and in a batch before two others.
                    float sideU[16], sideV[16];
                    // Spreads four quads over sixteen lanes, lane l of quad n going to 4n + l.
                    // Quad 1 is the one tested above; the others are derived from it by mirroring,
                    // swapping u and v, and shifting, so that neighbours hold different
                    // coordinates.
                    for (int lane = 0; lane < 4; ++lane) {
                        const float quads[4][2] = {{1.0f - u[lane], v[3 - lane]},
                                                   {u[lane], v[lane]},
                                                   {v[lane], u[lane]},
                                                   {u[lane] + 0.5f, v[lane] - 0.25f}};
                        for (int n = 0; n < 4; ++n) {
                            sideU[4 * n + lane] = quads[n][0];
                            sideV[4 * n + lane] = quads[n][1];
                        }
                    }
                    float sideBySide[4][16];
                    // Views the first eight lanes as one array, which gives the pair quads 0 and
                    // 1.
                    const auto& pairU = *reinterpret_cast<const float(*)[8]>(sideU);
                    const auto& pairV = *reinterpret_cast<const float(*)[8]>(sideV);
                    // A pair takes one weight, a batch one for each quad.
                    const float quadWeights[4] = {weight, 1.0f - weight, weight * 0.5f, weight};
                    // Run 0 is the pair, run 1 the batch filter and run 2 the batch taken in turn.
                    // All three write to the same rows, so each run is checked before the next
                    // starts.
                    for (const int run : {0, 1, 2}) {
                        // The pair fills only lanes 0 to 7 of each row, so checking more quads
                        // would read lanes it did not write.
                        const int quads = run == 0 ? 2 : 4;
                        const ChannelRows rows{sideBySide[0], 16};
                        if (run == 0)
                            trilinearQuadPairWider(near, far, pairU, pairV, addressU, addressV, weight, rows);
                        else if (run == 1)
                            trilinearQuadBatchWider(near, far, sideU, sideV, addressU, addressV, quadWeights, rows);
                        else
                            trilinearQuadBatchInTurn(near, far, sideU, sideV, addressU, addressV, quadWeights, rows);
                        for (int n = 0; n < quads; ++n) {
                            const auto& quadU = *reinterpret_cast<const float(*)[4]>(sideU + 4 * n);
                            const auto& quadV = *reinterpret_cast<const float(*)[4]>(sideV + 4 * n);
                            // Recomputes the reference for each quad alone, with the weight that
                            // quad had in the run: the shared one for a pair, its own in a batch.
                            trilinearQuadNarrow(near, far, quadU, quadV, addressU, addressV,
                                                run == 0 ? weight : quadWeights[n], rowsOf(narrow));
                            // Gathers quad n's four lanes from each channel's row into the layout
                            // sameBits compares; for quad 2 these are lanes 8 to 11.
                            for (int c = 0; c < 4; ++c)
                                std::memcpy(wide[c], sideBySide[c] + 4 * n, sizeof wide[c]);
                            EXPECT_TRUE(sameBits(wide, narrow))
                                << "run " << run << ", quad " << n << ": " << width << "x" << height << " modes "
                                << addressU << "," << addressV << " quad " << quad;
                        }
                    }
                }
    }
}

}
}

#endif
