// Perspective-correct varyings of a batch of quads: every quad's lanes as the quad's alone, bit for bit.
#include "platform/d3d9/pipeline/Interpolation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace d3d9sw {
namespace {

constexpr std::uint32_t kMostQuads = 4;
constexpr std::uint32_t kLanes = kMostQuads * kQuadLanes;

// Room for the components of every varying read, each a row of lanes.
struct Rows {
    std::vector<std::array<float, kLanes>> lanes;
    VaryingRows rows;

    explicit Rows(VaryingMask varyings)
    {
        for (int varying = 0; varying < kVaryings; ++varying)
            if (varyings >> varying & 1)
                for (int k = 0; k < 4; ++k)
                    rows.plane[rows.count++] = std::uint8_t(varying * 4 + k);
        lanes.resize(rows.count);
        for (std::uint32_t k = 0; k < rows.count; ++k)
            rows.row[k] = lanes[k].data();
    }
};

TEST(PrimitivePlanes, EachQuadOfABatchTakesTheVaryingsItTakesAlone)
{
    ClipVertex corners[3];
    for (int v = 0; v < 3; ++v)
        for (int varying = 0; varying < kVaryings; ++varying)
            for (int k = 0; k < 4; ++k)
                corners[v].varyings[std::size_t(varying)][std::size_t(k)] =
                    0.37f * float(v + 1) * float(varying + 1) - 0.11f * float(k * k) + float(v == 2) * 3.5f;
    const ScreenVertex triangle[3] = {{{3 * 256 + 17, 2 * 256 + 5}, 0.25f, 1.0f / 1.5f, &corners[0]},
                                      {{61 * 256 + 200, 9 * 256 + 77}, 0.5f, 1.0f / 7.0f, &corners[1]},
                                      {{20 * 256 + 3, 47 * 256 + 129}, 0.75f, 1.0f / 0.3f, &corners[2]}};
    const VaryingMask varyings = 1U << 0 | 1U << 3 | 1U << kColourVarying;
    PrimitivePlanes planes;
    planes.setupTriangle(triangle, varyings);
    // Side by side, far apart, on other rows and repeated: a pair's lanes are each quad's own.
    const QuadOrigin quads[kMostQuads] = {{8, 10}, {10, 10}, {40, 2}, {12, 30}};
    for (std::uint32_t count = 1; count <= kMostQuads; ++count) {
        Rows batch(varyings);
        planes.batchVaryings(quads, count, batch.rows);
        for (std::uint32_t n = 0; n < count; ++n) {
            Rows alone(varyings);
            planes.batchVaryings(&quads[n], 1, alone.rows);
            const std::size_t bytes = kQuadLanes * sizeof(float);
            for (std::uint32_t k = 0; k < batch.rows.count; ++k)
                EXPECT_EQ(std::memcmp(&batch.lanes[k][n * kQuadLanes], alone.lanes[k].data(), bytes), 0)
                    << "batch of " << count << ", quad " << n << ", plane " << int(batch.rows.plane[k]);
        }
    }
}

}
}
