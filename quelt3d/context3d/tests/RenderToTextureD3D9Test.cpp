// Rendering into textures on the Direct3D 9 stage: the texture receives the target when it stops being current,
// cube faces receive their own, and mip levels are rebuilt before mip-mapped sampling.
#include "quelt3d/context3d/SurfaceTransfer.h"
#include "quelt3d/context3d/TexturesD3D9.h"
#include "quelt3d/context3d/tests/support/StageD3D9Fixture.h"

namespace quelt3d::Context3D::testing {
namespace {

using RenderToTextureD3D9Test = StageD3D9Fixture;

// Equal in all four channels, so the byte order does not matter and the triangle's colour leaves
// the sampled one unchanged.
constexpr std::uint8_t white[4] = {255, 255, 255, 255};

// The first pixel of a level of a face, blue, green, red, alpha.
std::vector<std::uint8_t> firstPixel(StageD3D9Fixture& fixture, BaseTexture& texture, std::uint32_t face,
    std::uint32_t level)
{
    DeviceReference<IDirect3DSurface9> surface;
    *surface.put() = AccessD3D9(&texture)->levelSurface(face, level);
    // Stays empty when the texture has no such surface, so a comparison with an expected pixel
    // fails instead of reading through null. The four bytes are copied inside the callback, while
    // the rows are at hand.
    std::vector<std::uint8_t> pixel;
    if (surface)
        ReadSurface(*fixture.stage->direct3DDevice(), *surface.get(),
            [&](const SurfaceRows& rows) { pixel.assign(rows.bits, rows.bits + 4); });
    return pixel;
}

TEST_F(RenderToTextureD3D9Test, TheRenderedTextureReadsBackAndIsMipMappedBeforeMipSampling)
{
    struct Adapter {
        DWORD vendor;
        DWORD device;
        bool softwareMips;
    };
    // Vendor and device count together: device 0x2A42 makes its mips in software under vendor
    // 0x8086 but not under 0x10DE, and 0x2581 does not even under 0x8086.
    for (const Adapter& adapter : {Adapter{0x8086, 0x2A42, true}, Adapter{0x8086, 0xA000, true},
             Adapter{0x8086, 0x2581, false}, Adapter{0x10DE, 0x2A42, false}}) {
        // The hooks have to be filled in before the stage is made, since the adapter's identity
        // decides how that stage will build mip levels.
        d3d9sw::TestHooks hooks;
        hooks.vendorId = adapter.vendor;
        hooks.deviceId = adapter.device;
        makeStage(hooks);
        EXPECT_EQ(stage->makesMipsInSoftware(), adapter.softwareMips) << adapter.device;
        ASSERT_TRUE(stage->configureBackBuffer(64, 64, 0, false, 1.0f));
        Owned<Texture> texture(stage->createTexture(4, 4, 1, true, 0));
        ASSERT_TRUE(stage->setRenderToTexture(texture.get(), false, 0, 0, 0));
        ASSERT_TRUE(stage->clear(1, 0, 0, 1, 1, 0, 1));
        // Read while the texture is still the target, before its contents are handed over. Red in
        // blue, green, red, alpha order is 0, 0, 255, 255, here for two pixels.
        EXPECT_EQ(readBack(2, 1, true), (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0, 255, 255}));
        ASSERT_TRUE(stage->setRenderToTexture(nullptr, false, 0, 0, 0));
        EXPECT_EQ(firstPixel(*this, *texture, 0, 0), (std::vector<std::uint8_t>{0, 0, 255, 255}));

        setUpTriangle(white);
        const std::vector<std::string> log = drawSampling(*texture, "2d, linear, mipnearest");
        // A 4 x 4 texture has levels of 4, 2 and 1 texels, so device copies take two StretchRect
        // calls, one for each level below the top. The software path must show none.
        EXPECT_EQ(countCalls(log, "StretchRect("), adapter.softwareMips ? 0u : 2u) << adapter.device;
        // Level 2 was neither uploaded nor rendered; red in it shows that the whole chain was
        // rebuilt from level 0, whichever way was taken.
        EXPECT_EQ(firstPixel(*this, *texture, 0, 2), (std::vector<std::uint8_t>{0, 0, 255, 255})) << adapter.device;
        EXPECT_EQ(readBack(1, 1), (std::vector<std::uint8_t>{0, 0, 255, 255}));
    }
}

TEST_F(RenderToTextureD3D9Test, FloatTargetsReadBackAsBytes)
{
    struct Case {
        std::int32_t format;
        // Of the clear colour (0.5, 1, 0.25, 1), truncated to bytes by the clear; channels a format lacks read 0.
        std::vector<std::uint8_t> pixel;
    };
    // Truncation gives 0.25 * 255 = 63.75 as 63 and 0.5 * 255 = 127.5 as 127. Bytes run blue,
    // green, red, alpha, so a format with red alone keeps the 127 in third place. Alpha reads 255
    // in each row, also for formats that do not store it.
    const Case cases[] = {
        {2, {63, 255, 127, 255}},  // RGBA64HALFFLOAT
        {4, {63, 255, 127, 255}},  // RGBA128FLOAT
        {3, {0, 255, 127, 255}},   // RG64FLOAT
        {7, {0, 255, 127, 255}},   // RG32HALFFLOAT
        {5, {0, 0, 127, 255}},     // R32FLOAT
    };
    for (const Case& c : cases) {
        makeStage();
        ASSERT_TRUE(stage->configureBackBuffer(64, 64, 0, false, 1.0f));
        Owned<Texture> texture(stage->createTexture(4, 4, c.format, true, 0));
        ASSERT_TRUE(stage->setRenderToTexture(texture.get(), false, 0, 0, 0)) << c.format;
        ASSERT_TRUE(stage->clear(0.5f, 1.0f, 0.25f, 1.0f, 1, 0, 1)) << c.format;
        EXPECT_EQ(readBack(1, 1, true), c.pixel) << c.format;
    }
}

TEST_F(RenderToTextureD3D9Test, ACubeFaceReceivesOnlyItsOwnTarget)
{
    makeStage();
    ASSERT_TRUE(stage->configureBackBuffer(64, 64, 0, false, 1.0f));
    Owned<CubeTexture> cube(stage->createCubeTexture(8, 1, true, 0));
    Owned<Texture> plain(stage->createTexture(8, 8, 1, false, 0));  // not a device render target: copied by rows
    ASSERT_TRUE(stage->setRenderToTexture(cube.get(), true, 3, 0, 0));
    ASSERT_TRUE(stage->clear(0, 1, 0, 1, 1, 0, 7));
    // Changing to another target is what delivers the cube's rendering: face 3 must hold the green
    // right after this call, while neighbouring face 2 must not.
    ASSERT_TRUE(stage->setRenderToTexture(plain.get(), false, 0, 0, 0));
    EXPECT_EQ(firstPixel(*this, *cube, 3, 0), (std::vector<std::uint8_t>{0, 255, 0, 255}));
    EXPECT_NE(firstPixel(*this, *cube, 2, 0), (std::vector<std::uint8_t>{0, 255, 0, 255}));
    ASSERT_TRUE(stage->clear(0, 0, 1, 1, 1, 0, 1));
    ASSERT_TRUE(stage->setRenderToTexture(nullptr, false, 0, 0, 0));
    EXPECT_EQ(firstPixel(*this, *plain, 0, 0), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // Nothing was uploaded to this texture; the rows copied from the target are enough for it to
    // count as complete.
    EXPECT_TRUE(plain->isComplete(false));
}

}
}
