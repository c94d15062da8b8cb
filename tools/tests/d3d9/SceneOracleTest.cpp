// The device's scenes beside llvmpipe's pictures of the same scenes.
#include "tools/tests/d3d9/SceneFixture.h"

namespace d3d9sw::scenetest {
namespace {

class SceneOracleTest : public ::testing::Test {
protected:
    // The scenes name the shaders through and colour without writing them, so the shared ones are
    // put in place before each test body runs.
    void SetUp() override { writeCommonShaders(); }
};

TEST_F(SceneOracleTest, ViewportScissorAndCullModes)
{
    // The mesh gets the size of the viewport set below, 56 x 44, not that of the 64 x 48 target;
    // the two must change together.
    Mesh mesh(56, 44);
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
        // On screen d, f, e runs top left, bottom, top right, the reverse of a, b, c, so CW and
        // CCW each drop a different one of the row's two triangles.
        mesh.indices.insert(mesh.indices.end(), {a, b, c, d, f, e});
        draws += std::string("rs CULLMODE ") + culls[row] + "\n" + mesh.draw(first, 2);
    }
    // The clear stands before the viewport and scissor lines because Direct3D limits a clear to
    // both. The viewport covers x from 4 to 60 and the scissor ends at 50, so the right triangles'
    // corner at 0.9, which falls at x = 57.2, is cut off.
    const std::string scene = "target 64 48 A8R8G8B8\nclear TARGET 0xFF102030 1 0\nvs through\nps colour\n" +
                              mesh.lines("cull") + "viewport 4 2 56 44 0 1\nrs SCISSORTESTENABLE TRUE\n"
                              "scissor 0 0 50 40\n" + draws;
    expectLikeTheOracle("cull", scene, D3DFMT_A8R8G8B8, 64, 48, 0x1faa7e679de66509ULL);
}

TEST_F(SceneOracleTest, DepthFunctionsAgainstAClearedAndAWrittenDepth)
{
    Mesh mesh(64, 40);
    std::string draws;
    const char* functions[] = {"NEVER", "LESS", "EQUAL", "LESSEQUAL", "GREATER", "NOTEQUAL", "GREATEREQUAL", "ALWAYS"};
    for (int column = 0; column < 8; ++column) {
        const float left = -1.0f + 0.25f * float(column), right = left + 0.25f;
        draws += std::string("rs ZFUNC ") + functions[column] + "\n";
        // Nearer, equal and farther than the cleared 0.5, each over the band below the last; the depth written by
        // one draw is what the next is compared with where they overlap.
        draws += mesh.draw(mesh.rectangle(left, 1.0f, right, -0.2f, 0.25f, {1, 0, 0, 1}), 2);
        // With LESSEQUAL, red passes against 0.5 and writes 0.25, so green passes only below red,
        // from -0.2 to -0.6, and blue nowhere. With GREATEREQUAL, red fails while green and blue
        // pass over their whole bands.
        draws += mesh.draw(mesh.rectangle(left, 0.6f, right, -0.6f, 0.5f, {0, 1, 0, 1}), 2);
        draws += mesh.draw(mesh.rectangle(left, 0.2f, right, -1.0f, 0.75f, {0, 0, 1, 1}), 2);
    }
    const std::string scene = "target 64 40 A8R8G8B8 depth\nclear TARGET|ZBUFFER 0xFF000000 0.5 0\n"
                              "vs through\nps colour\n" + mesh.lines("depth") + "rs CULLMODE NONE\n" + draws;
    expectLikeTheOracle("depth", scene, D3DFMT_A8R8G8B8, 64, 40, 0x8747e8e89444529aULL);
}

TEST_F(SceneOracleTest, TwoSidedStencilOperationsAndMasks)
{
    Mesh mesh(64, 64);
    const auto clockwise = [&](float x0, float y0, float x1, float y1) { return mesh.rectangle(x0, y0, x1, y1, 0.5f, {1, 1, 1, 1}); };
    // Takes the corners as top left, bottom left, top right, bottom right; swapping the middle two
    // reverses the winding, so the CCW_ stencil states apply.
    const auto counterClockwise = [&](float x0, float y0, float x1, float y1) {
        const std::array<float, 4> white{1, 1, 1, 1};
        return mesh.quad({x0, y0, 0.5f, 1}, {x0, y1, 0.5f, 1}, {x1, y0, 0.5f, 1}, {x1, y1, 0.5f, 1}, white, white,
                         white, white);
    };
    std::string scene = "target 64 64 A8R8G8B8 depth\nclear TARGET|ZBUFFER|STENCIL 0xFF000000 1 5\nvs through\n"
                        "ps colour\n";
    // The stencil starts at 5. The clockwise draw replaces it with 7 left of 0.2, then the
    // counter-clockwise one adds 1 right of -0.2, which leaves strips of 7, 8 and 6. Colour writes
    // are off meanwhile.
    std::string draws = "rs CULLMODE NONE\nrs COLORWRITEENABLE 0\nrs STENCILENABLE TRUE\nrs TWOSIDEDSTENCILMODE TRUE\n"
                        "rs STENCILFUNC ALWAYS\nrs STENCILPASS REPLACE\nrs STENCILREF 7\n"
                        "rs CCW_STENCILFUNC ALWAYS\nrs CCW_STENCILPASS INCR\n";
    draws += mesh.draw(clockwise(-1, 1, 0.2f, -1), 2);
    draws += mesh.draw(counterClockwise(-0.2f, 1, 1, -1), 2);
    // Where the stencil is above 6: fail zeroes, pass inverts, through a write mask of the low four bits.
    draws += "rs STENCILFUNC LESS\nrs STENCILREF 6\nrs STENCILFAIL ZERO\nrs STENCILPASS INVERT\n"
             "rs STENCILWRITEMASK 0x0F\n";
    // Strip by strip: 6 < 7 passes and inverts to 0xF8, of which the mask lets 8 through; 8
    // becomes 7 in the same way; 6 < 6 fails and becomes 0.
    draws += mesh.draw(clockwise(-1, 0.5f, 1, 0), 2);
    // A depth failure on a counter-clockwise face decrements with saturation.
    draws += "rs STENCILWRITEMASK 0xFF\nrs CCW_STENCILZFAIL DECRSAT\nrs ZFUNC NEVER\n";
    // The stencil test passes and the depth test cannot, so 7, 8 and 6 become 6, 7 and 5 in this
    // band.
    draws += mesh.draw(counterClockwise(-1, -0.4f, 1, -0.8f), 2);
    // Shows each value in a colour of its own.
    draws += "rs ZFUNC ALWAYS\nrs ZWRITEENABLE FALSE\nrs COLORWRITEENABLE 15\nrs TWOSIDEDSTENCILMODE FALSE\n"
             "rs STENCILFUNC EQUAL\nrs STENCILFAIL KEEP\nrs STENCILPASS KEEP\n";
    // Some values appear only if an operation goes wrong, such as 0xF8 for an inverted 7 whose
    // write mask was ignored. A pixel holding 0 matches at i = 0 and again at i = 6, and keeps the
    // later colour.
    const int values[] = {0, 4, 5, 6, 7, 8, 0x0, 0x8, 0x9, 0xF8, 0xF9};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const float v = float(i + 1) / float(std::size(values));
        draws += "rs STENCILREF " + std::to_string(values[i]) + "\n";
        draws += mesh.draw(mesh.rectangle(-1, 1, 1, -1, 0.5f, {v, 1 - v, float(i % 3) / 2, 1}), 2);
    }
    expectLikeTheOracle("stencil", scene + mesh.lines("stencil") + draws, D3DFMT_A8R8G8B8, 64, 64, 0xbe938517c6b939a4ULL);
}

TEST_F(SceneOracleTest, EveryBlendFactorPairAndColourMask)
{
    Mesh mesh(96, 96);
    const char* factors[] = {"ZERO", "ONE", "SRCCOLOR", "INVSRCCOLOR", "SRCALPHA", "INVSRCALPHA", "DESTALPHA",
                             "INVDESTALPHA", "DESTCOLOR", "INVDESTCOLOR"};
    std::string draws = "rs ALPHABLENDENABLE TRUE\n";
    // Twelve cells of 8 pixels to a side: ten rows for the factor pairs and two below them for the
    // masks.
    const float cell = 2.0f / 12.0f;
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column) {
            const float x = -1.0f + cell * float(column), y = 1.0f - cell * float(row);
            draws += std::string("rs SRCBLEND ") + factors[row] + "\nrs DESTBLEND " + factors[column] + "\n";
            // The source is blended over the cleared 0x80406090. SRCALPHA with INVSRCALPHA gives a
            // red of 0.25 * 0.9 + 0.75 * 0.251 = 0.413; ONE with ONE gives 1.151, which the target
            // holds as 1.
            draws += mesh.draw(mesh.rectangle(x, y, x + cell, y - cell, 0.5f, {0.9f, 0.3f, 0.6f, 0.25f}), 2);
        }
    draws += "rs ALPHABLENDENABLE FALSE\n";
    for (int mask = 0; mask < 16; ++mask) {
        // Eight masks to a row, each 12 pixels wide; mask 13 lands in column 5 of row 11. Bits 1,
        // 2, 4 and 8 let red, green, blue and alpha through, so mask 0 leaves the cleared colour.
        const float x = -1.0f + cell * float(mask % 8) * 1.5f, y = 1.0f - cell * float(10 + mask / 8);
        draws += "rs COLORWRITEENABLE " + std::to_string(mask) + "\n";
        draws += mesh.draw(mesh.rectangle(x, y, x + cell * 1.5f, y - cell, 0.5f, {0.1f, 0.95f, 0.2f, 0.7f}), 2);
    }
    const std::string scene = "target 96 96 A8R8G8B8\nclear TARGET 0x80406090 1 0\nvs through\nps colour\n" +
                              mesh.lines("blend") + "rs CULLMODE NONE\n" + draws;
    expectLikeTheOracle("blend", scene, D3DFMT_A8R8G8B8, 96, 96, 0x22d1922b2cdc4157ULL);
}

TEST_F(SceneOracleTest, WireframeEdgesAsAliasedLinesAfterCulling)
{
    Mesh mesh(128, 128);
    // A clockwise and a counter-clockwise triangle of slanted edges, and a clockwise one that the near plane cuts.
    const std::size_t first = mesh.indices.size();
    mesh.indices.insert(mesh.indices.end(), {mesh.vertex({-0.83f, 0.71f, 0.5f, 1}, {1, 1, 0, 1}),
                                             mesh.vertex({0.37f, 0.52f, 0.5f, 1}, {0, 1, 1, 1}),
                                             mesh.vertex({-0.41f, -0.66f, 0.5f, 1}, {1, 0, 1, 1})});
    mesh.indices.insert(mesh.indices.end(), {mesh.vertex({0.12f, -0.13f, 0.5f, 1}, {1, 0, 0, 1}),
                                             mesh.vertex({0.63f, -0.87f, 0.5f, 1}, {0, 1, 0, 1}),
                                             mesh.vertex({0.91f, 0.28f, 0.5f, 1}, {0, 0, 1, 1})});
    // The near plane is z = 0, so it cuts the two edges from the first corner halfway, at (-0.5,
    // -0.275) and (-0.8, -0.565).
    mesh.indices.insert(mesh.indices.end(), {mesh.vertex({-0.9f, -0.2f, -0.5f, 1}, {1, 1, 1, 1}),
                                             mesh.vertex({-0.1f, -0.35f, 0.5f, 1}, {1, 1, 1, 1}),
                                             mesh.vertex({-0.7f, -0.93f, 0.5f, 1}, {1, 1, 1, 1})});
    const std::string scene = "target 128 128 A8R8G8B8\nclear TARGET 0xFF000000 1 0\nvs through\nps colour\n" +
                              mesh.lines("wire") + "rs FILLMODE WIREFRAME\nrs CULLMODE CCW\n" + mesh.draw(first, 3);
    expectLikeTheOracle("wire", scene, D3DFMT_A8R8G8B8, 128, 128, 0xb451f11e0c1c24b8ULL);
}

}
}
