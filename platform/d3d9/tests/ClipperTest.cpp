// Clipping in clip space: what stays of a triangle, its interpolated varyings and which edges are its own.
#include "platform/d3d9/pipeline/Clipper.h"

#include <gtest/gtest.h>

namespace d3d9sw {
namespace {

ClipVertex vertex(float x, float y, float z, float w)
{
    ClipVertex v{};
    v.position = {x, y, z, w};
    // The varying repeats the position, so that it shows where along its edge a new vertex was made.
    v.varyings[0] = v.position;
    return v;
}

TEST(Clipper, KeepsWhatLiesInsideEveryPlaneWithVaryingsFollowingThePosition)
{
    const Clipper clipper(4.0f, 4.0f, 1U);
    ClippedPolygon out;
    // One vertex in front of the near plane (z < 0), one beyond the guard band in x.
    clipper.clip(vertex(0, 0, 0.5f, 1), vertex(8, 0, 0.5f, 1), vertex(0, 1, -0.5f, 1), out);
    ASSERT_GE(out.count, 3);
    int ownEdges = 0;
    for (int i = 0; i < out.count; ++i) {
        const Float4& p = out.vertices[std::size_t(i)].position;
        EXPECT_EQ(clipper.outcode(p), 0u) << i;
        EXPECT_EQ(out.vertices[std::size_t(i)].varyings[0], p) << i;
        ownEdges += out.ownEdges[std::size_t(i)] ? 1 : 0;
    }
    // Two planes cut the triangle: two edges of the polygon lie on them, the rest are parts of its own edges.
    EXPECT_EQ(ownEdges, out.count - 2);
}

TEST(Clipper, OutcodesNameThePlanesAPointIsOutside)
{
    const Clipper clipper(2.0f, 3.0f, 0);
    EXPECT_EQ(clipper.outcode({0, 0, 0.5f, 1}), 0u);
    EXPECT_NE(clipper.outcode({0, 0, 0.5f, 0}), 0u);     // w = 0
    EXPECT_NE(clipper.outcode({0, 0, -0.01f, 1}), 0u);   // in front of the near plane
    EXPECT_NE(clipper.outcode({0, 0, 1.01f, 1}), 0u);    // beyond the far plane
    EXPECT_EQ(clipper.outcode({1.9f, -2.9f, 1, 1}), 0u);  // within the guard band
    EXPECT_NE(clipper.outcode({2.1f, 0, 0.5f, 1}), 0u);
    EXPECT_NE(clipper.outcode({0, -3.1f, 0.5f, 1}), 0u);
}

}
}
