// The device's scenes beside llvmpipe's pictures of the same scenes.
#include "tools/tests/d3d9/SceneFixture.h"

namespace d3d9sw::scenetest {
namespace {

class SceneOracleTest : public ::testing::Test {
protected:
    void SetUp() override { writeCommonShaders(); }
};

TEST_F(SceneOracleTest, ViewportScissorAndCullModes)
{
    Mesh mesh;
    // Each row: a clockwise and a counter-clockwise triangle, culled by none, CW and CCW.
    std::string draws;
    const char* culls[] = {"NONE", "CW", "CCW"};
    for (int row = 0; row < 3; ++row) {
        const float top = 0.9f - 0.6f * float(row), bottom = top - 0.5f;
        const std::size_t first = mesh.indices.size();
        const std::uint16_t a = mesh.vertex({-0.9f, top, 0.5f, 1}, {1, 0, 0, 1});
        const std::uint16_t b = mesh.vertex({-0.1f, top, 0.5f, 1}, {0, 1, 0, 1});
        const std::uint16_t c = mesh.vertex({-0.5f, bottom, 0.5f, 1}, {0, 0, 1, 1});
        const std::uint16_t d = mesh.vertex({0.1f, top, 0.5f, 1}, {1, 1, 0, 1});
        const std::uint16_t e = mesh.vertex({0.9f, top, 0.5f, 1}, {0, 1, 1, 1});
        const std::uint16_t f = mesh.vertex({0.5f, bottom, 0.5f, 1}, {1, 0, 1, 1});
        mesh.indices.insert(mesh.indices.end(), {a, b, c, d, f, e});
        draws += std::string("rs CULLMODE ") + culls[row] + "\n" + mesh.draw(first, 2);
    }
    const std::string scene = "target 64 48 A8R8G8B8\nclear TARGET 0xFF102030 1 0\nvs through\nps colour\n" +
                              mesh.lines("cull") + "viewport 4 2 56 44 0 1\nrs SCISSORTESTENABLE TRUE\n"
                              "scissor 0 0 50 40\n" + draws;
    expectLikeTheOracle("cull", scene, D3DFMT_A8R8G8B8, 64, 48);
}

}
}
