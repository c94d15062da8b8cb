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

namespace d3d9sw {
namespace {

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

TEST(QuadBilinear, TheWideBuildsGiveTheNarrowBuildsResults)
{
    if (!hasAvx2())
        GTEST_SKIP() << "no AVX2 here";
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
                    trilinearQuadNarrow(near, far, u, v, addressU, addressV, weight, rowsOf(narrow));
                    EXPECT_TRUE(sameBits(wide, narrow))
                        << width << "x" << height << " modes " << addressU << "," << addressV << " quad " << quad;
                    if (!wider)
                        continue;
                    trilinearQuadWider(near, far, u, v, addressU, addressV, weight, rowsOf(wide));
                    EXPECT_TRUE(sameBits(wide, narrow)) << "sixteen lanes: " << width << "x" << height << " modes "
                                                        << addressU << "," << addressV << " quad " << quad;
                    // This quad second in a pair after its mirror image.
                    float pairU[8], pairV[8];
                    for (int lane = 0; lane < 4; ++lane) {
                        pairU[lane] = 1.0f - u[lane];
                        pairV[lane] = v[3 - lane];
                        pairU[4 + lane] = u[lane];
                        pairV[4 + lane] = v[lane];
                    }
                    float pair[4][8];
                    trilinearQuadPairWider(near, far, pairU, pairV, addressU, addressV, weight, {pair[0], 8});
                    QuadChannels first, second;
                    const float(&mirrorU)[4] = *reinterpret_cast<const float(*)[4]>(pairU);
                    const float(&mirrorV)[4] = *reinterpret_cast<const float(*)[4]>(pairV);
                    trilinearQuadNarrow(near, far, mirrorU, mirrorV, addressU, addressV, weight, rowsOf(first));
                    for (int c = 0; c < 4; ++c) {
                        std::memcpy(wide[c], pair[c], sizeof wide[c]);
                        std::memcpy(second[c], pair[c] + 4, sizeof second[c]);
                    }
                    EXPECT_TRUE(sameBits(wide, first)) << "pair, first: " << width << "x" << height << " quad " << quad;
                    EXPECT_TRUE(sameBits(second, narrow))
                        << "pair, second: " << width << "x" << height << " modes " << addressU << "," << addressV
                        << " quad " << quad;
                }
    }
}

}
}
