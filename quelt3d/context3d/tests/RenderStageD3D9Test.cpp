// The Direct3D 9 render stage over the software device: what reaches the device for clears and draws, and the
// pictures that come back.
#include "quelt3d/context3d/tests/support/StageD3D9Fixture.h"

#include <functional>

namespace quelt3d::Context3D::testing {
namespace {

using RenderStageD3D9Test = StageD3D9Fixture;

constexpr std::uint8_t orange[4] = {255, 128, 0, 255};  // bytes 0 to 3 read as x to w: red 255, green 128

TEST_F(RenderStageD3D9Test, DrawsATriangleWhoseFourByteColourReadsByteZeroAsRed)
{
    makeStage();
    ASSERT_TRUE(initialized);
    ASSERT_TRUE(stage->configureBackBuffer(64, 64, 0, false, 1.0f));
    setUpTriangle(orange);
    // The background is opaque blue, so a pixel the triangle missed would read {255, 0, 0, 255}
    // and not orange.
    ASSERT_TRUE(stage->clear(0, 0, 1, 1, 1, 0, 7));
    ASSERT_TRUE(stage->drawTriangles(indices.get(), 0, 1));
    const std::vector<std::uint8_t> pixels = readBack(64, 64);
    // The first pixel, one in the middle and the last: the triangle has to cover the whole target.
    for (const std::size_t at : {std::size_t(0), std::size_t(32 * 64 + 17), std::size_t(64 * 64 - 1)})
        EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + at * 4, pixels.begin() + at * 4 + 4),
            (std::vector<std::uint8_t>{0, 128, 255, 255})) << at;
}

TEST_F(RenderStageD3D9Test, ASecondDrawWithTheSameProgramSetsEveryStateButTheProgramAndIndicesAgain)
{
    makeStage();
    ASSERT_TRUE(stage->configureBackBuffer(64, 64, 0, true, 1.0f));
    setUpTriangle(orange);
    ASSERT_TRUE(stage->clear(0, 0, 0, 1, 1, 0, 7));
    // Discards the calls of the set-up, so the counts below belong to the two draws alone.
    d3d9sw::takeCallLog();
    ASSERT_TRUE(stage->drawTriangles(indices.get(), 0, 1));
    ASSERT_TRUE(stage->drawTriangles(indices.get(), 0, 1));
    const std::vector<std::string> log = d3d9sw::takeCallLog();
    // A 64-pixel target spans 2 units of clip space, so half a pixel is 1 / 64 = 0.015625.
    // Direct3D 9 puts pixel centres on whole coordinates, hence the shift left and up. The
    // register depends on the program, so it is asked for.
    const std::string halfPixel = "SetVertexShaderConstantF(" + std::to_string(
        static_cast<ProgramD3D9*>(triangleProgram.get())->halfPixelRegister()) + ", [-0.015625 0.015625 0 0], 1)";
    // The half-pixel constant goes with the program and is not sent again while program and target
    // stay the same.
    EXPECT_EQ(countCalls(log, halfPixel), 1u);
    EXPECT_EQ(countCalls(log, "SetIndices("), 1u);
    EXPECT_EQ(countCalls(log, "SetVertexShader("), 1u);
    // Cull mode, blending, depth test, depth write, stencil, colour mask and scissor are set per
    // draw, as are the constants and the scene. The draw call reads: triangle list, base vertex 0,
    // lowest index 0, 3 vertices, from index 0, 1 triangle.
    for (const char* state : {"SetRenderState(22, ", "SetRenderState(27, ", "SetRenderState(7, ", "SetRenderState(14, ",
             "SetRenderState(52, ", "SetRenderState(168, ", "SetRenderState(174, ", "SetVertexShaderConstantF(0, ",
             "SetPixelShaderConstantF(0, ", "BeginScene(", "DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)"})
        EXPECT_EQ(countCalls(log, state), 2u) << state;
}

TEST_F(RenderStageD3D9Test, BlendAndDepthStatesFollowTheStateBlock)
{
    struct Case {
        const char* name;
        std::int32_t source, destination;
        bool depthWrite;
        std::int32_t compare;
        bool depthAndStencil;
        std::vector<const char*> calls;  // render states 27 blend, 19/20 factors, 7 depth, 14 depth write, 23 function
    };
    // The stage's numbers are not Direct3D's: factors 3 and 4 become 5 and 6 (source alpha and its
    // inverse), and compare 6 becomes 5 (greater). Factors 1 and 0 together switch blending off.
    // Factors out of range, such as 12 and -1, both become 2 (one). Without a depth buffer, test
    // and write are off whatever was asked.
    const Case cases[] = {
        {"opaque, depth off", 1, 0, false, 0, true, {"SetRenderState(27, 0)", "SetRenderState(7, 0)"}},
        {"alpha blending", 3, 4, false, 0, true,
            {"SetRenderState(19, 5)", "SetRenderState(20, 6)", "SetRenderState(27, 1)"}},
        {"depth less, written", 1, 0, true, 2, true,
            {"SetRenderState(23, 2)", "SetRenderState(7, 1)", "SetRenderState(14, 1)"}},
        {"depth test only", 1, 0, false, 6, true,
            {"SetRenderState(23, 5)", "SetRenderState(7, 1)", "SetRenderState(14, 0)"}},
        {"no depth buffer", 1, 0, true, 2, false, {"SetRenderState(7, 0)", "SetRenderState(14, 0)"}},
        {"unknown factors", 12, -1, false, 0, true, {"SetRenderState(19, 2)", "SetRenderState(20, 2)"}},
    };
    for (const Case& c : cases) {
        // Whether there is a depth buffer is settled when the back buffer is configured, so it is
        // chosen here, before the states under test.
        makeClearedStage(c.depthAndStencil, orange);
        stage->setBlendFactors(c.source, c.destination);
        stage->setDepthTest(c.depthWrite, c.compare);
        expectDrawCalls(c.calls, c.name);
    }
}

TEST_F(RenderStageD3D9Test, TheScissorRectangleIsClippedToTheTarget)
{
    struct Case {
        std::int32_t x, y, width, height;
        std::size_t inside, outside;  // pixel indices of a 64 x 64 target
    };
    // One past the last pixel index, for the case that has no pixel outside.
    const std::size_t none = 64 * 64;
    // Rectangle 10, 20, 5, 6 holds (12, 22) but not (12, 19). The second is cut to columns 0 to 19
    // and reaches down to row 63. A width of 0 turns the scissor off, so even the last pixel is
    // drawn. The fourth is cut to the 4x4 corner from (60, 60).
    for (const Case& c : {Case{10, 20, 5, 6, 22 * 64 + 12, 19 * 64 + 12}, Case{-10, -10, 30, 1000, 63 * 64 + 19, 20},
             Case{0, 0, 0, 5, 63 * 64 + 63, none}, Case{60, 60, 100, 100, 63 * 64 + 63, 59 * 64 + 63}}) {
        makeStage();
        ASSERT_TRUE(stage->configureBackBuffer(64, 64, 0, false, 1.0f));
        setUpTriangle(orange);
        ASSERT_TRUE(stage->clear(0, 0, 0, 1, 1, 0, 1));
        stage->setScissorRectangle(c.x, c.y, c.width, c.height);
        ASSERT_TRUE(stage->drawTriangles(indices.get(), 0, 1));
        const std::vector<std::uint8_t> pixels = readBack(64, 64);
        // Byte 2 is red: 255 from the orange triangle, 0 from the clear.
        EXPECT_EQ(pixels[c.inside * 4 + 2], 255) << c.x << " " << c.y << " " << c.width << " " << c.height;
        if (c.outside != none) {
            EXPECT_EQ(pixels[c.outside * 4 + 2], 0) << c.x << " " << c.y << " " << c.width << " " << c.height;
        }
    }
}

TEST_F(RenderStageD3D9Test, StencilSidesFollowTheRecordsAndTheCulledFace)
{
    struct Actions {
        // Face 1 is the front, 2 the back, 3 both. Compare and action numbers are the stage's own:
        // compare 4 reaches the device as 3 (equal), action 7 as 3 (replace) and action 4 as 6
        // (invert).
        std::int32_t face, compare, depthFail, stencilFail, bothPass;
    };
    struct Case {
        const char* name;
        bool depthAndStencil;
        std::int32_t culled;
        std::vector<Actions> actions;
        // Render states 185 two-sided, 52 enable, 56 function, 55 pass, 189 counter-clockwise function.
        std::vector<const char*> calls;
    };
    // Two-sided stencil is used only when both faces are drawn and their records differ. With one
    // face culled, the other's record goes into the one-sided states. When only the front has a
    // record and the front is culled, nothing is left to test and the stencil is switched off, as
    // it is without a stencil buffer.
    const Case cases[] = {
        {"both faces alike", true, 0, {{3, 4, 0, 0, 7}},
            {"SetRenderState(185, 0)", "SetRenderState(56, 3)", "SetRenderState(55, 3)", "SetRenderState(52, 1)"}},
        {"front only, back culled", true, 2, {{1, 6, 0, 0, 4}},
            {"SetRenderState(185, 0)", "SetRenderState(56, 5)", "SetRenderState(55, 6)", "SetRenderState(52, 1)"}},
        {"front only, front culled", true, 1, {{1, 6, 0, 0, 4}}, {"SetRenderState(52, 0)"}},
        {"faces differ, nothing culled", true, 0, {{1, 6, 0, 0, 4}, {2, 1, 0, 0, 0}},
            {"SetRenderState(185, 1)", "SetRenderState(56, 5)", "SetRenderState(189, 1)", "SetRenderState(52, 1)"}},
        {"no stencil buffer", false, 0, {{3, 4, 0, 0, 7}}, {"SetRenderState(52, 0)"}},
    };
    for (const Case& c : cases) {
        makeClearedStage(c.depthAndStencil, orange);
        // Records add up per face: setting the back in the fourth case leaves the front's record
        // in place.
        for (const Actions& a : c.actions)
            stage->setStencilActions(a.face, a.compare, a.depthFail, a.stencilFail, a.bothPass);
        stage->setCulling(c.culled);
        expectDrawCalls(c.calls, c.name);
    }
}

TEST_F(RenderStageD3D9Test, DrawsThatChangeNothingNeverReachTheDevice)
{
    makeStage();
    ASSERT_TRUE(stage->configureBackBuffer(64, 64, 0, false, 1.0f));
    setUpTriangle(orange);
    ASSERT_TRUE(stage->clear(0, 0, 0, 1, 1, 0, 1));
    const std::uint8_t cleared = stage->clearedBackBuffer();
    d3d9sw::takeCallLog();
    // Culling 3 removes both faces. The draw still reports success, since having nothing to draw
    // is not an error.
    stage->setCulling(3);
    EXPECT_TRUE(stage->drawTriangles(indices.get(), 0, 1));
    stage->setCulling(0);
    EXPECT_TRUE(stage->drawTriangles(indices.get(), 0, 0));
    stage->setColorMask(false, false, false, false);
    // With all colours masked a draw could still change depth, so the depth test is turned off as
    // well before the draw counts as empty.
    stage->setDepthTest(false, 0);
    EXPECT_TRUE(stage->drawTriangles(indices.get(), 0, 1));
    // Not even state calls are logged: the decision falls before any state is sent.
    EXPECT_TRUE(d3d9sw::takeCallLog().empty());
    // A skipped draw must not alter what the stage reports about the last clear either.
    EXPECT_EQ(stage->clearedBackBuffer(), cleared);
}

TEST_F(RenderStageD3D9Test, ClearsOnlyWhatTheTargetHasWithItsColourClamped)
{
    struct Case {
        bool depthAndStencil;
        std::uint32_t mask;
        const char* call;  // colour 0xFFFF007F; empty: no Clear reaches the device
    };
    // Mask bits are 1 colour, 2 depth, 4 stencil. Without a depth and stencil buffer 7 shrinks to
    // 1, and 6 shrinks to nothing, so no Clear is made.
    const Case cases[] = {
        {false, 7, "Clear(0, null, 1, 4294901887, 0.5, 3)"},
        {true, 7, "Clear(0, null, 7, 4294901887, 0.5, 3)"},
        {true, 2, "Clear(0, null, 2, 4294901887, 0.5, 3)"},
        {false, 6, ""},
        {false, 0, ""},
    };
    for (const Case& c : cases) {
        makeStage();
        ASSERT_TRUE(stage->configureBackBuffer(64, 64, 0, c.depthAndStencil, 1.0f));
        d3d9sw::takeCallLog();
        // Red 2 clamps to 255, green -1 to 0 and alpha 7 to 255; blue 0.5 * 255 = 127.5 is cut to
        // 127, or 0x7F. The call succeeds even when it clears nothing.
        EXPECT_TRUE(stage->clear(2.0f, -1.0f, 0.5f, 7.0f, 0.5f, 3, c.mask)) << c.mask;
        const std::vector<std::string> log = d3d9sw::takeCallLog();
        EXPECT_EQ(countCalls(log, "Clear("), *c.call ? 1u : 0u) << c.mask;
        if (*c.call) {
            EXPECT_EQ(countCalls(log, c.call), 1u) << c.mask << " depth " << c.depthAndStencil;
        }
    }
    EXPECT_EQ(readBack(1, 1), (std::vector<std::uint8_t>{0xAB, 0xAB, 0xAB, 0xAB}));  // nothing was drawn: canvas kept
}

TEST_F(RenderStageD3D9Test, ClearedPixelsComeBackOpaqueWithTheClampedColour)
{
    for (const std::int32_t antiAlias : {0, 4}) {  // a multisampled target is resolved before it is read
        makeStage();
        ASSERT_TRUE(stage->configureBackBuffer(40, 36, antiAlias, true, 1.0f));
        // Alpha is cleared to 0 here, yet the pixels read back must have alpha 255.
        ASSERT_TRUE(stage->clear(2.0f, -1.0f, 0.5f, 0.0f, 1, 0, 7));
        // Wider and shorter: only the overlap is read; outside it a stale canvas reads black, any other keeps its
        // colour, and every pixel is opaque.
        for (const bool stale : {false, true}) {
            const std::vector<std::uint8_t> pixels = readBack(50, 30, false, stale);
            const auto pixel = [&](std::size_t at) {
                return std::vector<std::uint8_t>(pixels.begin() + at * 4, pixels.begin() + at * 4 + 4);
            };
            const std::uint8_t outside = stale ? 0 : 0xAB;
            // The 40x36 target and the 50x30 canvas share 40x30 pixels. These are the first pixel,
            // the end of the first row and the end of the last shared row.
            for (const std::size_t at : {0, 39, 29 * 50 + 39})
                EXPECT_EQ(pixel(at), (std::vector<std::uint8_t>{127, 0, 255, 255})) << antiAlias << stale << at;
            // Column 40 is the first outside the target, column 49 the last of the canvas.
            for (const std::size_t at : {40, 49, 29 * 50 + 49})
                EXPECT_EQ(pixel(at), (std::vector<std::uint8_t>{outside, outside, outside, 255}))
                    << antiAlias << stale << at;
        }
    }
}

TEST_F(RenderStageD3D9Test, WithoutADeviceEveryBackBufferIsRefusedAndNothingIsRead)
{
    d3d9sw::TestHooks hooks;
    // The hook has to be set before the stage initializes, because that is when the device is
    // created.
    hooks.failCreateDevice = true;
    makeStage(hooks);
    EXPECT_FALSE(initialized);
    EXPECT_EQ(stage->maxBackBufferSize(), 0);
    for (const std::int32_t side : {32, 64, 2048, 16384})
        EXPECT_FALSE(stage->configureBackBuffer(side, side, 0, true, 1.0f)) << side;
    // The canvas of 2 * 2 * 4 bytes keeps its fill, since there is no target to read from.
    EXPECT_EQ(readBack(2, 2), std::vector<std::uint8_t>(16, 0xAB));
    EXPECT_FALSE(stage->setWireFrame(true));
    std::string name;
    // The name does not depend on a working device.
    stage->describe(name);
    EXPECT_EQ(name, "DirectX9");
}

TEST_F(RenderStageD3D9Test, DevicesLackingACapabilityRefuseEveryBackBuffer)
{
    struct Case {
        const char* name;
        std::function<void(D3DCAPS9&)> edit;
        std::int32_t largestBackBuffer;  // 0: the device is refused
    };
    // Each edit takes one capability away from a device that otherwise passes. 4096 textures only
    // lower the largest back buffer, while 1024 refuse the device. Bit 0x100 is two-sided stencil,
    // and 0x7F lacks 0x80, the compare function that passes everything.
    const Case cases[] = {
        {"software device", [](D3DCAPS9&) {}, 8192},
        {"4096 textures", [](D3DCAPS9& caps) { caps.MaxTextureWidth = 4096; }, 4096},
        {"1024 textures", [](D3DCAPS9& caps) { caps.MaxTextureHeight = 1024; }, 0},
        {"one-sided stencil", [](D3DCAPS9& caps) { caps.StencilCaps &= ~0x100u; }, 0},
        {"depth compare", [](D3DCAPS9& caps) { caps.ZCmpCaps = 0x7F; }, 0},
        {"four streams", [](D3DCAPS9& caps) { caps.MaxStreams = 4; }, 0},
        {"shader model 2.0", [](D3DCAPS9& caps) { caps.PixelShaderVersion = D3DPS_VERSION(2, 0); }, 0},
        {"128 constants", [](D3DCAPS9& caps) { caps.MaxVertexShaderConst = 128; }, 0},
        {"reference device", [](D3DCAPS9& caps) { caps.DeviceType = D3DDEVTYPE_REF; }, 0},
    };
    for (const Case& c : cases) {
        d3d9sw::TestHooks hooks;
        hooks.editCaps = c.edit;
        makeStage(hooks);
        EXPECT_EQ(initialized, c.largestBackBuffer != 0) << c.name;
        EXPECT_EQ(stage->maxBackBufferSize(), c.largestBackBuffer) << c.name;
        // A refused device turns down even a 64x64 back buffer, which is far below any of the
        // limits.
        EXPECT_EQ(stage->configureBackBuffer(64, 64, 0, false, 1.0f), c.largestBackBuffer != 0) << c.name;
    }
}

TEST_F(RenderStageD3D9Test, SrgbTexturesSampleWithSrgbConversion)
{
    for (const std::int32_t format : {1, 11}) {
        makeStage();
        ASSERT_TRUE(stage->configureBackBuffer(64, 64, 0, false, 1.0f));
        setUpTriangle(orange);
        Owned<Texture> texture(stage->createTexture(2, 2, format, false, 0));
        const std::uint32_t texels[4] = {0xff0000ff, 0xff0000ff, 0xff0000ff, 0xff0000ff};
        texture->setUploadTarget(0, 0);
        ASSERT_TRUE(texture->upload(reinterpret_cast<const std::uint8_t*>(texels), 8, format, 2, 2, false));
        const std::vector<std::string> log = drawSampling(*texture, "2d, linear");
        // Sampler state 11 is Direct3D's sRGB conversion. The bool becomes an int in to_string, so
        // the text ends in 1 for format 11 and in 0 for format 1.
        EXPECT_EQ(countCalls(log, "SetSamplerState(0, 11, " + std::to_string(format == 11) + ")"), 1u) << format;
        EXPECT_EQ(countCalls(log, "SetSamplerState(0, 5, 2)"), 1u);  // linear filter
        EXPECT_EQ(countCalls(log, "SetSamplerState(0, 1, 3)"), 1u);  // clamp
    }
}

TEST_F(RenderStageD3D9Test, CompressedTexturesSampleTheirBlocksWhetherUploadedAsBlocksOrPixels)
{
    // Each endpoint is 0xF800 with its low byte first, which is full red in 5:6:5. Equal endpoints
    // select DXT1's mode with a transparent index 3, but the zero indices all pick the first
    // endpoint.
    const std::uint8_t redBlock[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};  // DXT1, both endpoints red
    // 0xffff0000 lies in memory as blue 0, green 0, red 255, alpha 255.
    const std::vector<std::uint32_t> redPixels(16, 0xffff0000);
    struct Case {
        std::int32_t textureFormat;
        std::int32_t dataFormat;
        const std::uint8_t* data;
    };
    // The second case uploads plain pixels into a compressed texture, so they have to become
    // blocks on the way and still sample as red.
    for (const Case& c : {Case{6, 6, redBlock}, Case{6, 1, reinterpret_cast<const std::uint8_t*>(redPixels.data())},
             Case{1, 1, reinterpret_cast<const std::uint8_t*>(redPixels.data())}}) {
        makeStage();
        ASSERT_TRUE(stage->configureBackBuffer(64, 64, 0, false, 1.0f));
        setUpTriangle(orange);
        Owned<Texture> texture(stage->createTexture(4, 4, c.textureFormat, false, 0));
        texture->setUploadTarget(0, 0);
        ASSERT_TRUE(texture->upload(c.data, 0, c.dataFormat, 4, 4, false)) << c.textureFormat << " " << c.dataFormat;
        // The sampler text has to name dxt1 for the compressed format.
        drawSampling(*texture, c.textureFormat == 6 ? "2d, dxt1" : "2d");
        EXPECT_EQ(readBack(1, 1), (std::vector<std::uint8_t>{0, 0, 255, 255}))
            << c.textureFormat << " " << c.dataFormat;
    }
}

TEST_F(RenderStageD3D9Test, IndicesThatOutgrow16BitsAreDrawnFromTheMovedBuffer)
{
    makeStage();
    ASSERT_TRUE(stage->configureBackBuffer(64, 64, 0, false, 1.0f));
    setUpTriangle(orange);
    // More vertices than a 16-bit index can reach, which ends at 65535.
    constexpr std::int32_t count = 70000;
    Owned<VertexBuffer> mesh(stage->createVertexBuffer(count, 4));
    std::vector<float> words(std::size_t(count) * 4, 0.0f);  // every vertex at the origin but the last three
    // This triangle reaches past the clip square on two sides and so covers the whole target.
    const float corners[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
    const std::uint8_t green[4] = {0, 255, 0, 255};
    for (int i = 0; i < 3; ++i) {
        float* vertex = &words[std::size_t(count - 3 + i) * 4];
        vertex[0] = corners[i][0];
        vertex[1] = corners[i][1];
        // The fourth word of a vertex holds four colour bytes, not a number, so they are copied
        // bit by bit.
        std::memcpy(&vertex[3], green, 4);
    }
    ASSERT_TRUE(mesh->upload(reinterpret_cast<const std::uint8_t*>(words.data()), 0, count));
    // Both slots read the one buffer: position from word 0, colour from word 3.
    stage->setVertexBufferAt(0, mesh.get(), 0, float3, OnError::raise);
    stage->setVertexBufferAt(1, mesh.get(), 3, bytes4, OnError::raise);
    const std::uint32_t far[3] = {count - 3, count - 2, count - 1};
    ASSERT_TRUE(stage->clear(0, 0, 0, 1, 1, 0, 1));
    // Indices 0 to 2 all point at the origin, so the triangle has no area and the black clear
    // remains.
    ASSERT_TRUE(stage->drawTriangles(indices.get(), 0, 1));  // 16-bit indices of vertices at the origin
    EXPECT_EQ(readBack(1, 1), (std::vector<std::uint8_t>{0, 0, 0, 255}));
    // 69997 to 69999 do not fit 16 bits, so the device's buffer is replaced by a wider one behind
    // the same stage object.
    ASSERT_TRUE(indices->upload32(far, 0, 3));
    d3d9sw::takeCallLog();
    ASSERT_TRUE(stage->drawTriangles(indices.get(), 0, 1));
    // The stage object is unchanged, so comparing that alone would skip SetIndices and draw from
    // the old buffer.
    EXPECT_EQ(countCalls(d3d9sw::takeCallLog(), "SetIndices("), 1u);
    EXPECT_EQ(readBack(1, 1), (std::vector<std::uint8_t>{0, 255, 0, 255}));
}

}
}
