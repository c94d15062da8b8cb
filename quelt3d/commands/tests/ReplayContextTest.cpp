// The replay context: check flags by version, its id maps, the stage without a device, and reading targets back.
#include "quelt3d/ReplayContext.h"

#include "platform/d3d9/TestHooks.h"
#include "quelt3d/commands/tests/support/ReplayCommands.h"
#include "quelt3d/context3d/RenderStageD3D9.h"
#include "quelt3d/context3d/TexturesD3D9.h"

#include <gtest/gtest.h>

#include <climits>

namespace quelt3d::commands::testing {
namespace {

using Context3D::RenderStage;

TEST(ReplayContext, ChecksFollowTheRecordingsVersion)
{
    // Each row states when checks start: 17 turns on flags 0 and 1, 18 adds flag 2, and 19 adds 3
    // and 4. Version 40 shows that later versions keep them all. If checkFlagCount grew, the
    // missing entries would be false in every row.
    const struct {
        int version;
        bool flags[RenderStage::checkFlagCount];
    } cases[] = {
        {16, {false, false, false, false, false}},
        {17, {true, true, false, false, false}},
        {18, {true, true, true, false, false}},
        {19, {true, true, true, true, true}},
        {40, {true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        // A new context for each row, since the flags follow from the version given to the
        // constructor.
        ReplayContext context(c.version);
        for (int flag = 0; flag < RenderStage::checkFlagCount; ++flag)
            EXPECT_EQ(context.getRenderStage().checkFlag(flag), c.flags[flag])
                << "version " << c.version << " flag " << flag;
    }
}

TEST(ReplayContext, MapsIdsBothWays)
{
    ReplayContext context(17);
    RenderStage& stage = context.getRenderStage();
    Context3D::Texture* texture = stage.createTexture(4, 4, 1, false, 0);
    Context3D::CubeTexture* cube = stage.createCubeTexture(4, 1, false, 0);
    Context3D::Program* program = stage.createProgram();
    // The entry takes over the reference that createTexture returned, so a second entry for the
    // same texture needs the extra retain below.
    context.setTexture(9, texture);
    texture->retain();  // each entry holds a reference
    context.setTexture(3, texture);
    context.setCubeTexture(5, cube);
    context.setProgram(2, program);

    // Id 9 was set first but 3 is returned, so the search goes by id and not by the order of
    // insertion.
    EXPECT_EQ(context.getTextureId(texture), 3u);  // the first id in order holding it
    EXPECT_EQ(context.getTextureId(cube), 5u);     // found among cube textures
    // The lookup by id is split by kind: 5 exists as a cube texture, yet getTexture does not find
    // it, while getTextureId above searches across kinds.
    EXPECT_EQ(context.getTexture(5), nullptr);
    // 0 stands for no resource, so a null pointer maps to it.
    EXPECT_EQ(context.getTextureId(nullptr), 0u);
    EXPECT_EQ(context.getProgramId(program), 2u);
    EXPECT_EQ(context.getIndexBufferId(nullptr), 0u);

    EXPECT_EQ(context.getTexture(77), nullptr);
    EXPECT_EQ(context.removeTexture(77), nullptr);
    // Removing hands the pointer back without releasing it and leaves the entry under id 3
    // untouched.
    EXPECT_EQ(context.removeTexture(9), texture);
    EXPECT_EQ(context.getTexture(9), nullptr);
    EXPECT_EQ(context.getTexture(3), texture);
    texture->release();  // the removed entry's reference is the caller's
}

struct ReplayedTargets : ::testing::Test {
    // Clears the back buffer to opaque-looking red with alpha 0 and creates three render textures.
    // Their sizes, 32 x 32, 16 x 16 and 24 x 8, differ from each other and from the 64 x 48 back
    // buffer, so the size of a canvas tells which one was read.
    ReplayedTargets()
    {
        Recording()
            .add<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = 64, c.height = 48; })
            .add<Cmd_Context3D_clear>([](auto& c) { c.red = 1, c.alpha = 0, c.mask = 7; })
            .add<Cmd_Context3D_createTexture>([](auto& c) {
                c.resultId = 1, c.width = 32, c.height = 32, c.format = 1, c.optimizeForRenderToTexture = true;
            })
            .add<Cmd_Context3D_createCubeTexture>(
                [](auto& c) { c.resultId = 2, c.size = 16, c.format = 1, c.optimizeForRenderToTexture = true; })
            .add<Cmd_Context3D_createRectangleTexture>([](auto& c) {
                c.resultId = 3, c.width = 24, c.height = 8, c.format = 1, c.optimizeForRenderToTexture = true;
            })
            .replayInto(context);
    }

    // Renders into `texture` (0: the back buffer) by clearing it to `green`.
    void clearInto(std::uint64_t texture, float green, std::uint32_t face = 0)
    {
        // The target stays set afterwards, which the tests depend on; a test that wants the back
        // buffer must set it again. Red keeps its default, and alpha 0.25 lets a test see that
        // canvases report 255 instead. Capturing by reference works because the recording is
        // replayed within this one statement.
        Recording()
            .add<Cmd_Context3D_setRenderToTexture>([&](auto& c) { c.texture = texture, c.surfaceSelector = face; })
            .add<Cmd_Context3D_clear>([&](auto& c) { c.green = green, c.alpha = 0.25f, c.mask = 1; })
            .replayInto(context);
    }

    // Members are constructed before the constructor's body runs, so the context is ready for the
    // replay there although it is declared last.
    ReplayContext context{17};
};

TEST_F(ReplayedTargets, ReadsTheRenderTextureWhileOneIsSetElseTheBackBuffer)
{
    clearInto(1, 1.0f);
    const auto target = context.getRenderStage().readTarget(true);
    EXPECT_EQ(target.texture, context.getTexture(1));
    // With true the render texture is preferred, and the requested 64 x 64 shrinks to its 32 x 32.
    const auto texture = context.blitToCanvas(64, 64, true);
    ASSERT_EQ(texture->getWidth(), 32);  // clipped to what was read
    ASSERT_EQ(texture->getHeight(), 32);
    const Pixel green = pixelAt(*texture, 31, 31);
    EXPECT_EQ(green.g, 255);
    EXPECT_EQ(green.r, 0);
    EXPECT_EQ(green.a, 255);
    // With false the back buffer is read even though a texture is still the target.
    const auto backWhileSet = context.blitToCanvas(64, 64, false);
    EXPECT_EQ(pixelAt(*backWhileSet, 0, 0).r, 255);

    // Left at its defaults, this command has texture 0 and so goes back to the back buffer.
    Cmd_Context3D_setRenderToTexture toBackBuffer;
    ASSERT_EQ(replayed(toBackBuffer, context), 0);
    EXPECT_EQ(context.getRenderStage().readTarget(true).texture, nullptr);
    const auto back = context.blitToCanvas(64, 64, true);
    ASSERT_EQ(back->getWidth(), 64);
    ASSERT_EQ(back->getHeight(), 48);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 47}}) {
        const Pixel red = pixelAt(*back, x, y);
        EXPECT_EQ(red.r, 255);
        EXPECT_EQ(red.g, 0);
        EXPECT_EQ(red.a, 255) << "alpha of every pixel read";
    }
}

TEST_F(ReplayedTargets, ATextureTargetIsReadOnlyOnceDrawnIntoSinceItWasSet)
{
    clearInto(2, 1.0f, 4);
    ASSERT_EQ(context.getRenderStage().readTarget(true).texture, context.getCubeTexture(2));
    // Selects another face of the same cube without drawing, so what was drawn into face 4 no
    // longer counts as readable.
    Cmd_Context3D_setRenderToTexture otherFace;
    otherFace.texture = 2;
    otherFace.surfaceSelector = 5;
    ASSERT_EQ(replayed(otherFace, context), 0);
    EXPECT_EQ(context.getRenderStage().readTarget(true).texture, nullptr) << "face 4's pixels are not face 5's";
    EXPECT_EQ(pixelAt(*context.blitToCanvas(64, 64, true), 0, 0).r, 255) << "the back buffer is read instead";
}

TEST_F(ReplayedTargets, RectangleAndCubeTargetsAreReadWithTheirIds)
{
    clearInto(3, 1.0f);
    auto target = context.getRenderStage().readTarget(true);
    EXPECT_EQ(context.getTextureId(target.texture), 3u);
    // The size must be clipped to 24 x 8 before any arithmetic on it: INT_MAX pixels at 4 bytes
    // each would not fit in an int.
    const auto rectangle = context.blitToCanvas(INT_MAX, INT_MAX, true);
    EXPECT_EQ(rectangle->getWidth(), 24);
    EXPECT_EQ(rectangle->getHeight(), 8);
    EXPECT_EQ(pixelAt(*rectangle, 23, 7).g, 255);

    clearInto(2, 1.0f, 4);
    target = context.getRenderStage().readTarget(true);
    EXPECT_EQ(context.getTextureId(target.texture), 2u);
    // The face given to clearInto is reported with the texture, since the id alone would not tell
    // which of the six sides was read.
    EXPECT_EQ(target.surfaceSelector, 4u);
    EXPECT_EQ(target.width, 16);
}

TEST_F(ReplayedTargets, EmptyCanvasesCannotBeLocked)
{
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 10}, std::pair{-5, 10}}) {
        const auto canvas = context.blitToCanvas(width, height, false);
        // A negative width has to end up as an empty canvas too: kept as it is, -5 x 10 would give
        // -50 here.
        EXPECT_EQ(canvas->getWidth() * canvas->getHeight(), 0);
        EXPECT_FALSE(canvas->lockBeforeReading());
        EXPECT_EQ(canvas->getData(), nullptr);
    }
}

TEST_F(ReplayedTargets, LocksNest)
{
    const auto canvas = context.blitToCanvas(4, 4, false);
    EXPECT_EQ(canvas->getData(), nullptr);
    ASSERT_TRUE(canvas->lockBeforeReading());
    // Two locks need two unlocks. After the first unlock the data must still be there, and the
    // second takes it away.
    ASSERT_TRUE(canvas->lockBeforeReading());
    canvas->unlockAfterReading();
    EXPECT_NE(canvas->getData(), nullptr);
    // 4 pixels x 4 bytes, with no padding.
    EXPECT_EQ(canvas->getBytesPerRow(), 16);
    canvas->unlockAfterReading();
    EXPECT_EQ(canvas->getData(), nullptr);
}

TEST(ReplayContext, WithoutADeviceRefusesBackBuffersAndReadsNothing)
{
    for (const bool failCreate : {true, false}) {
        // One round fails the creation of Direct3D itself, the other that of the device, and both
        // must leave the context in the same state.
        d3d9sw::TestHooks hooks;
        (failCreate ? hooks.failDirect3DCreate : hooks.failCreateDevice) = true;
        // The hooks have to be set while the context is constructed and are reset straight after,
        // so later tests are not affected. The context remains without a device for the commands
        // below.
        d3d9sw::setTestHooks(hooks);
        ReplayContext context(17);
        d3d9sw::resetTestHooks();
        Cmd_Context3D_configureBackBuffer configure;
        configure.width = configure.height = 64;
        EXPECT_EQ(replayed(configure, context), 3669);
        Cmd_Context3D_clear clear;
        clear.mask = 7;
        // The same clear reports 3698 once debug mode is on, so a normal replay carries on past
        // it.
        EXPECT_EQ(replayed(clear, context), 0);  // silent in normal mode
        context.setDebugMode(true);
        EXPECT_EQ(replayed(clear, context), 3698);
        EXPECT_EQ(context.blitToCanvas(64, 64, false)->getWidth(), 0);
    }
}

TEST(ReplayContext, WireFrameDrawsOnlyTheEdges)
{
    ReplayContext context(17);
    Recording scene;
    addTriangleScene(scene)
        .add<Cmd_Context3D_drawTriangles>([](auto& c) { c.indexBufferId = 1, c.numTriangles = 1; });
    // Set before the replay, because it has to be in force when the triangle is drawn.
    context.setWireFrameMode(true);
    ASSERT_EQ(scene.replayInto(context).first, 0);
    const auto canvas = context.blitToCanvas(64, 64, false);
    EXPECT_EQ(pixelAt(*canvas, 32, 36).r, 0) << "inside the triangle";
    // Counts the lit pixels in row 48. A lower bound is used because the exact ends of a drawn
    // line depend on rasterisation.
    int lit = 0;
    for (int x = 0; x < 64; ++x)
        lit += pixelAt(*canvas, x, 48).r == 255 ? 1 : 0;  // along its bottom edge
    EXPECT_GT(lit, 20);
}


TEST_F(ReplayedTargets, UploadsIntoTheTargetKeepWhatWasRenderedIntoIt)
{
    clearInto(1, 1.0f);
    Recording()
        .add<Cmd_Texture3D_upload>([](auto& c) {
            // Level 5 of a 32 x 32 texture is 32 / 2^5 = 1 pixel wide, so one red pixel fills it.
            // Level 0, which holds the rendered green, must not change.
            c.textureId = 1, c.format = 1, c.srcw = c.srch = 1, c.miplevel = 5;
            c.srcdataAssign(payload(std::vector<std::uint8_t>{0, 0, 255, 255}), 4);
        })
        .add<Cmd_Context3D_setRenderToTexture>()
        .replayInto(context);
    // The back buffer is the target again by now, so blitToCanvas would not show the texture. Its
    // level 0 is read through Direct3D instead.
    Context3D::TextureD3D9Access* texture = Context3D::AccessD3D9(context.getTexture(1));
    IDirect3DDevice9* device = static_cast<Context3D::RenderStageD3D9&>(context.getRenderStage()).direct3DDevice();
    IDirect3DSurface9* level = texture->levelSurface(0, 0);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_NE(level, nullptr);
    // GetRenderTargetData needs a system memory surface of the same size and format as the render
    // target, hence 32 x 32 and A8R8G8B8.
    ASSERT_TRUE(SUCCEEDED(device->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
        nullptr)));
    ASSERT_TRUE(SUCCEEDED(device->GetRenderTargetData(level, copy)));
    D3DLOCKED_RECT locked{};
    ASSERT_TRUE(SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)));
    // A8R8G8B8 lies in memory as blue, green, red, alpha, so byte 1 is the green of the first
    // pixel.
    EXPECT_EQ(static_cast<const std::uint8_t*>(locked.pBits)[1], 255) << "green rendered into level 0";
    copy->UnlockRect();
    copy->Release();
    level->Release();
}

}
}
