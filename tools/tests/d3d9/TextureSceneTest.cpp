// Sampling and targets beside the oracle: mip selection, addressing, cube faces, sRGB, DXT, float targets and
// rendering into texture levels and cube faces.
#include "tools/tests/d3d9/SceneFixture.h"

#include <random>

namespace d3d9sw::scenetest {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// An A8R8G8B8 texel's bytes.
void push(std::vector<std::uint8_t>& bytes, const Rgba& rgba)
{
    // Blue comes first because the format is a little-endian 32-bit word: {220, 30, 30, 255} is
    // stored as 30, 30, 220, 255.
    bytes.insert(bytes.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
}

class TextureSceneTest : public ::testing::Test {
protected:
    void SetUp() override { writeCommonShaders(); }

    // A cell of a 4x4 grid over the viewport, its texture coordinates from (u, v) to (u + s, v + s).
    static std::size_t cell(Mesh& mesh, int index, float u, float v, float s)
    {
        // The index runs from 0 to 15, row by row from the top left; 5 gives x = -0.5, y = 0.5. On
        // a 64 x 64 target a cell is 16 pixels wide, which the level-of-detail arithmetic in the
        // mip test relies on.
        const float x = -1.0f + 0.5f * float(index % 4), y = 1.0f - 0.5f * float(index / 4);
        return mesh.quad({x, y, 0.5f, 1}, {x + 0.5f, y, 0.5f, 1}, {x, y - 0.5f, 0.5f, 1}, {x + 0.5f, y - 0.5f, 0.5f, 1},
                         {u, v, 0, 1}, {u + s, v, 0, 1}, {u, v + s, 0, 1}, {u + s, v + s, 0, 1});
    }
};

TEST_F(TextureSceneTest, MipSelectionWithBiasAndMostDetailedLevelThenAddressModes)
{
    // 32 x 32: level 0 a checkerboard of 4-texel squares, every smaller level a colour of its own.
    const Rgba colours[] = {{0, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 220, 255}, {230, 230, 0, 255},
                            {0, 210, 210, 255}, {200, 0, 200, 255}};
    // Levels follow one another from 32 x 32 down to 1 x 1, 1365 texels in all, to match the 32 32
    // 6 of the texture line.
    std::vector<std::uint8_t> bytes;
    for (UINT level = 0; level < 6; ++level)
        for (UINT y = 0; y < (32U >> level); ++y)
            for (UINT x = 0; x < (32U >> level); ++x)
                push(bytes, level > 0 ? colours[level] : ((x / 4 + y / 4) % 2 ? Rgba{255, 255, 255, 255}
                                                                              : Rgba{220, 30, 30, 255}));
    writeVector("mips.tex", bytes);
    Mesh mesh(64, 64);
    std::string draws = "ss 0 MINFILTER POINT\nss 0 MAGFILTER POINT\nss 0 MIPFILTER POINT\n";
    const float offset = 0.0033f;  // keeps point samples off texel edges
    // The level of detail of a cell whose coordinates span s: log2(2 s) (16 pixels over 32 texels).
    const auto spanFor = [](float lod) { return std::exp2(lod - 1.0f); };
    // The point mip filter takes the nearest level: 0.6 and 1.4 give level 1, 2.6 gives 3 and 4.4
    // gives 4. -1 magnifies level 0, and 7 is held at 5, the smallest level.
    const float lods[] = {-1.0f, 0.6f, 1.4f, 2.6f, 4.4f, 7.0f};
    // Counts the cells across the whole test: 6, 2, 2, 2 and 4 draws use up the grid's 16 places,
    // so another case needs a new layout.
    int index = 0;
    for (const float lod : lods)
        draws += mesh.draw(cell(mesh, index++, offset, offset, spanFor(lod)), 2);
    draws += "ss 0 MIPFILTER LINEAR\n" + mesh.draw(cell(mesh, index++, offset, offset, spanFor(1.5f)), 2);
    draws += mesh.draw(cell(mesh, index++, offset, offset, spanFor(2.5f)), 2);
    // The bias is added before the level is chosen: 0.6 + 1 = 1.6 selects level 2, and so does 2.6
    // - 1 in the next cell.
    draws += "ss 0 MIPFILTER POINT\nss 0 MIPMAPLODBIAS 1.0\n" + mesh.draw(cell(mesh, index++, offset, offset, spanFor(0.6f)), 2);
    draws += "ss 0 MIPMAPLODBIAS -1.0\n" + mesh.draw(cell(mesh, index++, offset, offset, spanFor(2.6f)), 2);
    // MAXMIPLEVEL names the most detailed level allowed, so 0.6 is raised to level 3. In the next
    // cell 4.4 still gives level 4, because a limit of 2 does not hold back smaller levels.
    draws += "ss 0 MIPMAPLODBIAS 0\nss 0 MAXMIPLEVEL 3\n" + mesh.draw(cell(mesh, index++, offset, offset, spanFor(0.6f)), 2);
    draws += "ss 0 MAXMIPLEVEL 2\n" + mesh.draw(cell(mesh, index++, offset, offset, spanFor(4.4f)), 2);
    draws += "ss 0 MAXMIPLEVEL 0\nss 0 BORDERCOLOR 0xFF3366CC\n";
    for (const char* address : {"WRAP", "CLAMP", "MIRROR", "BORDER"}) {
        draws += std::string("ss 0 ADDRESSU ") + address + "\nss 0 ADDRESSV " + address + "\n";
        // The span is 0.25, so coordinates run from about 0.875 to 1.125 and cross the texture's
        // edge in the middle of the cell; beyond it the address mode decides what is seen.
        draws += mesh.draw(cell(mesh, index++, 0.875f + offset, 0.875f + offset, spanFor(-1.0f)), 2);
    }
    const std::string scene = "target 64 64 A8R8G8B8\nclear TARGET 0xFF000000 1 0\nvs through\nps texture\n"
                              "texture 0 2d A8R8G8B8 32 32 6 mips.tex\n" +
                              mesh.lines("mips") + "rs CULLMODE NONE\n" + draws;
    expectLikeTheOracle("mips", scene, D3DFMT_A8R8G8B8, 64, 64, 0x4063a348a5d15774ULL);
}

TEST_F(TextureSceneTest, CubeFacesByMajorAxisAndSrgbDecodedBeforeFiltering)
{
    // Faces of 4 x 4 texels, each its own hue with a ramp over the texels.
    std::vector<std::uint8_t> cube;
    // The faces follow Direct3D's order, +X, -X, +Y, -Y, +Z, -Z, as do the rows of axes below. No
    // channel leaves the byte range: the largest red is 5 * 40 + 3 * 10 = 230.
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                push(cube, {std::uint8_t(face * 40 + x * 10), std::uint8_t(250 - face * 40), std::uint8_t(y * 60), 255});
    writeVector("cube.tex", cube);
    std::vector<std::uint8_t> ramp;
    for (int x = 0; x < 16; ++x)
        push(ramp, {std::uint8_t(x * 17), std::uint8_t(255 - x * 17), std::uint8_t(x * 8), std::uint8_t(x * 16)});
    writeVector("ramp.tex", ramp);
    Mesh mesh(64, 64);
    // A cell per face: directions spread over the face around its axis.
    const float axes[6][3][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}, {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}}};
    std::string draws = "ss 0 MINFILTER POINT\nss 0 MAGFILTER POINT\n";
    for (int face = 0; face < 6; ++face) {
        // Adds to the face's axis a share of the directions in which its u and v grow. The shares
        // stay within -0.89 to 0.97, below the axis's own 1, so the major axis holds across the
        // cell; corner(1, 1) of face 0 is (1, -0.9, -0.97).
        const auto corner = [&](float su, float sv) {
            std::array<float, 4> d{};
            for (int i = 0; i < 3; ++i)
                d[std::size_t(i)] = axes[face][0][i] + (0.93f * su + 0.04f) * axes[face][1][i] +
                                    (0.87f * sv + 0.03f) * axes[face][2][i];
            d[3] = 1;
            return d;
        };
        const float x = -1.0f + 0.5f * float(face % 4), y = 1.0f - 0.5f * float(face / 4);
        draws += mesh.draw(mesh.quad({x, y, 0.5f, 1}, {x + 0.5f, y, 0.5f, 1}, {x, y - 0.5f, 0.5f, 1},
                                     {x + 0.5f, y - 0.5f, 0.5f, 1}, corner(-1, -1), corner(1, -1), corner(-1, 1),
                                     corner(1, 1)),
                           2);
    }
    // Shader and texture change together, as the slot goes from a cube to a 2D texture. CLAMP
    // matters at the strip's ends, where linear filtering under WRAP would mix in the texel from
    // the other end of the ramp.
    draws += "ps texture\ntexture 0 2d A8R8G8B8 16 1 1 ramp.tex\nss 0 MINFILTER LINEAR\nss 0 MAGFILTER LINEAR\n"
             "ss 0 ADDRESSU CLAMP\nss 0 SRGBTEXTURE TRUE\n";
    const std::size_t srgb = mesh.quad({-1, 0, 0.5f, 1}, {1, 0, 0.5f, 1}, {-1, -0.5f, 0.5f, 1}, {1, -0.5f, 0.5f, 1},
                                       {0, 0.5f, 0, 1}, {1, 0.5f, 0, 1}, {0, 0.5f, 0, 1}, {1, 0.5f, 0, 1});
    const std::size_t plain = mesh.quad({-1, -0.5f, 0.5f, 1}, {1, -0.5f, 0.5f, 1}, {-1, -1, 0.5f, 1},
                                        {1, -1, 0.5f, 1}, {0, 0.5f, 0, 1}, {1, 0.5f, 0, 1}, {0, 0.5f, 0, 1},
                                        {1, 0.5f, 0, 1});
    draws += mesh.draw(srgb, 2) + "ss 0 SRGBTEXTURE FALSE\n" + mesh.draw(plain, 2);
    const std::string scene = "target 64 64 A8R8G8B8\nclear TARGET 0xFF000000 1 0\nvs through\nps cube\n"
                              "texture 0 cube A8R8G8B8 4 4 1 cube.tex\n" +
                              mesh.lines("cubes") + "rs CULLMODE NONE\n" + draws;
    expectLikeTheOracle("cubes", scene, D3DFMT_A8R8G8B8, 64, 64, 0x57b5cdcc6b9245cfULL);
}

TEST_F(TextureSceneTest, DxtBlocksDecodeAsTheOracleDecodesThem)
{
    // The C++ standard fixes the output of mt19937 for a seed, so the blocks are the same on each
    // platform. The two fills share one generator, so their order matters too.
    std::mt19937 random(11);
    // An 8 x 8 texture is 2 x 2 blocks of 4 x 4 texels, at 8 bytes a block for DXT1 and 16 for
    // DXT5.
    std::vector<std::uint8_t> dxt1(2 * 2 * 8), dxt5(2 * 2 * 16);
    for (std::uint8_t& b : dxt1)
        b = std::uint8_t(random());
    for (std::uint8_t& b : dxt5)
        b = std::uint8_t(random());
    // Sets the endpoints to 0x1000 and 0xFFFF, low byte first. A first endpoint not above the
    // second selects three colours plus transparent black. This must follow the random fill, which
    // would overwrite it.
    dxt1[0] = 0x00, dxt1[1] = 0x10, dxt1[2] = 0xFF, dxt1[3] = 0xFF;  // a block of the three-colour mode as well
    writeVector("dxt1.tex", dxt1);
    writeVector("dxt5.tex", dxt5);
    Mesh mesh(64, 64);
    const std::array<float, 4> t00{0, 0, 0, 1}, t10{1, 0, 0, 1}, t01{0, 1, 0, 1}, t11{1, 1, 0, 1};
    const std::size_t left = mesh.quad({-1, 1, 0.5f, 1}, {0, 1, 0.5f, 1}, {-1, -1, 0.5f, 1}, {0, -1, 0.5f, 1}, t00,
                                       t10, t01, t11);
    const std::size_t right = mesh.quad({0, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {0, -1, 0.5f, 1}, {1, -1, 0.5f, 1}, t00,
                                        t10, t01, t11);
    const std::string scene = "target 64 64 A8R8G8B8\nclear TARGET 0x00000000 1 0\nvs through\nps texture\n" +
                              mesh.lines("dxt") + "rs CULLMODE NONE\ntexture 0 2d DXT1 8 8 1 dxt1.tex\n" +
                              mesh.draw(left, 2) + "texture 0 2d DXT5 8 8 1 dxt5.tex\n" + mesh.draw(right, 2);
    expectLikeTheOracle("dxt", scene, D3DFMT_A8R8G8B8, 64, 64, 0x70591c1e604fe0e1ULL);
}

TEST_F(TextureSceneTest, EveryRenderableFormatAsTheTarget)
{
    Mesh mesh(16, 16);
    // 2.5 and -0.75 lie outside 0 to 1: the fixed-point formats clamp them, the float formats
    // store them as they are.
    const std::size_t bright = mesh.rectangle(-0.8f, 0.8f, 0.4f, -0.4f, 0.5f, {2.5f, -0.75f, 0.3f, 0.6f});
    // Where the two overlap, red in a 32-bit float target becomes 0.35 * 0.2 + 0.65 * 2.5 = 1.695;
    // a fixed-point target starts from the clamped 1 and gets about 0.72.
    const std::size_t veil = mesh.rectangle(-0.2f, 0.2f, 0.9f, -0.9f, 0.5f, {0.2f, 0.9f, 1.25f, 0.35f});
    const std::string draws = mesh.lines("formats") + "rs CULLMODE NONE\n" + mesh.draw(bright, 2) +
                              "rs ALPHABLENDENABLE TRUE\nrs SRCBLEND SRCALPHA\nrs DESTBLEND INVSRCALPHA\n" +
                              mesh.draw(veil, 2);
    const struct {
        const char* name;
        D3DFORMAT format;
        std::uint64_t hash;
    } formats[] = {
        {"R5G6B5", D3DFMT_R5G6B5, 0x2f6d21a4fa0a38d7ULL},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, 0x7650701befa7a9b5ULL},
        {"G16R16F", D3DFMT_G16R16F, 0x3a5a2fc03cec1e88ULL},
        {"R32F", D3DFMT_R32F, 0xb6cb225b640ffe28ULL},
        {"A16B16G16R16F", D3DFMT_A16B16G16R16F, 0xb9048fec00edc2daULL},
        {"G32R32F", D3DFMT_G32R32F, 0xf7e520a74523a470ULL},
        {"A32B32G32R32F", D3DFMT_A32B32G32R32F, 0x96ff317be247c8b3ULL},
    };
    for (const auto& [name, format, hash] : formats)
        expectLikeTheOracle(std::string("format-") + name,
                            std::string("target 16 16 ") + name + "\nclear TARGET 0xC0408020 1 0\nvs through\nps colour\n" +
                                draws,
                            format, 16, 16, hash);
}

TEST_F(TextureSceneTest, RenderingIntoATextureLevelAndACubeFaceThenSamplingThem)
{
    std::vector<std::uint8_t> plain, faces;
    for (UINT level = 0; level < 6; ++level)
        for (UINT i = 0; i < (32U >> level) * (32U >> level); ++i)
            push(plain, {40, 40, std::uint8_t(level * 40), 255});
    for (UINT i = 0; i < 6 * 8 * 8; ++i)
        push(faces, {std::uint8_t(i / 64 * 40), 60, 60, 255});
    writeVector("rt.tex", plain);
    writeVector("rtcube.tex", faces);
    Mesh mesh(64, 64);
    const std::size_t triangle = mesh.indices.size();
    mesh.indices.insert(mesh.indices.end(), {mesh.vertex({-0.9f, 0.9f, 0.5f, 1}, {1, 0, 0, 1}),
                                             mesh.vertex({0.9f, 0.5f, 0.5f, 1}, {0, 1, 0, 1}),
                                             mesh.vertex({-0.3f, -0.9f, 0.5f, 1}, {0, 0, 1, 1})});
    const std::size_t show2d = mesh.quad({-1, 1, 0.5f, 1}, {0, 1, 0.5f, 1}, {-1, -1, 0.5f, 1}, {0, -1, 0.5f, 1},
                                         {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1});
    // The -Y face seen through directions that spread over it.
    const std::size_t showCube = mesh.quad({0, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {0, -1, 0.5f, 1}, {1, -1, 0.5f, 1},
                                           {-0.95f, -1, 0.93f, 1}, {0.95f, -1, 0.93f, 1}, {-0.95f, -1, -0.93f, 1},
                                           {0.95f, -1, -0.93f, 1});
    // The scene goes back to the main target before it samples what it rendered. rendertarget 0 1
    // picks level 1 of the texture, 0 0 3 the -Y face of the cube. The first quad's 32 pixels span
    // 32 texels, which would select level 0, so MAXMIPLEVEL 1 forces the rendered level. Neither
    // surface is cleared, so texels beside the triangle keep their loaded colour, (40, 40, 40) on
    // level 1.
    const std::string scene =
        "target 64 64 A8R8G8B8\nclear TARGET 0xFF000000 1 0\nvs through\n" + mesh.lines("rt") +
        "rs CULLMODE NONE\ntexture 0 2d A8R8G8B8 32 32 6 rt.tex rt\nrendertarget 0 1\nps colour\n" +
        mesh.draw(triangle, 1) +
        "rendertarget main\nps texture\nss 0 MIPFILTER POINT\nss 0 MAXMIPLEVEL 1\n" + mesh.draw(show2d, 2) +
        "texture 0 cube A8R8G8B8 8 8 1 rtcube.tex rt\nrendertarget 0 0 3\nps colour\n" + mesh.draw(triangle, 1) +
        "rendertarget main\nps cube\nss 0 MAXMIPLEVEL 0\nss 0 MIPFILTER NONE\n" + mesh.draw(showCube, 2);
    expectLikeTheOracle("rendertotexture", scene, D3DFMT_A8R8G8B8, 64, 64, 0x18e0e807d8e0614cULL);
}

}
}
