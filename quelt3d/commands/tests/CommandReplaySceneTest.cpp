// Every recorded command replayed in one small scene whose picture shows the textures, constants and targets used.
#include "quelt3d/commands/tests/support/ReplayCommands.h"
#include "quelt3d/context3d/RenderStageD3D9.h"

#include <gtest/gtest.h>

#include <set>

namespace quelt3d::commands::testing {
namespace {

// setTextureAt and setRenderToTexture name a texture by its id alone, without its kind, so these
// three ids must differ. 0 is left out because setRenderToTexture takes it as the back buffer.
constexpr std::uint64_t sampled = 1, target = 2, cube = 3;  // texture ids
// Buffers are looked up apart from textures and programs, so id 1 can name a vertex buffer, an
// index buffer, the program and the sampled texture at once.
constexpr std::uint64_t positions = 1, coordinates = 2;     // vertex buffer ids
constexpr std::uint64_t narrow = 1, wide = 2;               // index buffer ids

void addResources(Recording& scene)
{
    // The order matters on replay: the context and its back buffer come first, and each create
    // command gives the resultId that the upload after it refers to. The back buffer is 64 x 64 so
    // that addFrame can split it into two halves 32 pixels wide.
    scene.add<Cmd_Quelt3D_requestContext3D>()
        .add<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = c.height = 64; })
        .add<Cmd_Context3D_createProgram>([](auto& c) { c.resultId = 1; })
        .add<Cmd_Program3D_upload>([](auto& c) {
            // va0 and va1 are the streams bound at index 0 and 1 in addState, fs0 is the texture
            // bound to sampler 0 in addFrame, and fc0 is the constant set in addState. Every pixel
            // is therefore texel times fc0, which the expected colours in the test rely on.
            fillProgram(c, 1, "mov op, va0\nmov v0, va1",
                "tex ft0, v0, fs0 <2d,clamp,nearest,nomip>\nmul ft0, ft0, fc0\nmov oc, ft0");
        })
        .add<Cmd_Context3D_createVertexBuffer>(
            [](auto& c) { c.resultId = positions, c.numVertices = 3, c.data32PerVertex = 3; })
        .add<Cmd_VertexBuffer3D_upload>([](auto& c) {
            // One oversized triangle covers the whole picture: its long edge runs from (3, -1) to
            // (-1, 3) and passes through (1, 1), the far corner of clip space. The scissor
            // rectangle alone then decides what a draw changes.
            const std::vector<float> corners{-1, -1, 0, 3, -1, 0, -1, 3, 0};
            // In this command the vertex buffer's id goes into contextId, unlike the double upload
            // below. 12 bytes per vertex are three floats, matching data32PerVertex = 3.
            c.contextId = positions, c.bytesPerVertex = 12, c.numVertices = 3;
            c.srcAssign(payload(corners), byteCount(corners));
        })
        .add<Cmd_Context3D_createVertexBuffer>(
            [](auto& c) { c.resultId = coordinates, c.numVertices = 3, c.data32PerVertex = 2; })
        .add<Cmd_VertexBuffer3D_uploadDouble>([](auto& c) {
            // These follow u = (x + 1) / 2 and v = (1 - y) / 2, so corner (3, -1) gets (2, 1) and
            // the visible part spans 0 to 1 both ways. The source is 48 bytes of doubles for a
            // buffer of 3 x 2 x 4 = 24 bytes, so the values have to be narrowed to floats on
            // replay.
            const std::vector<double> uv{0, 1, 2, 1, 0, -1};
            c.vertexBufferId = coordinates, c.numVertices = 3;
            c.sourceAssign(payload(uv), byteCount(uv));
        })
        .add<Cmd_Context3D_createIndexBuffer>([](auto& c) { c.resultId = narrow, c.numIndices = 3; })
        .add<Cmd_IndexBuffer3D_upload16>([](auto& c) {
            // Both index buffers are created the same way and list the same triangle; the upload
            // command alone sets the source index size, 6 bytes here against 12 for the wide one.
            // Each buffer draws its own half of the picture, so a failure shows which width broke.
            const std::vector<std::uint16_t> triangle{0, 1, 2};
            c.indexBufferId = narrow, c.count = 3;
            c.sourceAssign(payload(triangle), byteCount(triangle));
        })
        .add<Cmd_Context3D_createIndexBuffer>([](auto& c) { c.resultId = wide, c.numIndices = 3; })
        .add<Cmd_IndexBuffer3D_upload32>([](auto& c) {
            const std::vector<std::uint32_t> triangle{0, 1, 2};
            c.indexBufferId = wide, c.count = 3;
            c.sourceAssign(payload(triangle), byteCount(triangle));
        });
}

// A 2 x 2 texture of one colour (blue 0x40, green 0x80, red 0xC0), a rectangle target and a cube.
void addTextures(Recording& scene)
{
    const std::vector<std::uint8_t> solid{
        0x40, 0x80, 0xC0, 0xFF, 0x40, 0x80, 0xC0, 0xFF, 0x40, 0x80, 0xC0, 0xFF, 0x40, 0x80, 0xC0, 0xFF};
    // One fill serves the texture, rectangle and cube uploads because it touches just the source
    // fields they have in common. A row is 2 pixels x 4 bytes = 8 bytes.
    const auto upload = [solid](auto& c) {
        c.srcw = c.srch = 2, c.srcbytesperline = 8;
        c.srcdataAssign(payload(solid), byteCount(solid));
    };
    scene.add<Cmd_Context3D_createTexture>([](auto& c) { c.resultId = sampled, c.width = c.height = 2, c.format = 1; })
        .add<Cmd_Texture3D_beginFullUpload>([](auto& c) { c.textureId = sampled; })
        .add<Cmd_Texture3D_upload>([upload](auto& c) { c.textureId = sampled, c.format = 1, upload(c); })
        .add<Cmd_Texture3D_endFullUpload>([](auto& c) { c.textureId = sampled; })
        .add<Cmd_Context3D_createRectangleTexture>([](auto& c) {
            // The flag is needed because addFrame renders into this texture. The solid colour
            // uploaded next is overwritten by the green clear there, so any red in the right half
            // would mean that the clear missed the target.
            c.resultId = target, c.width = c.height = 2, c.format = 1, c.optimizeForRenderToTexture = true;
        })
        .add<Cmd_RectangleTexture3D_upload>([upload](auto& c) { c.textureId = target, c.srcformat = 1, upload(c); })
        .add<Cmd_Context3D_createCubeTexture>([](auto& c) { c.resultId = cube, c.size = 2, c.format = 1; })
        .add<Cmd_CubeTexture3D_beginFullUpload>([](auto& c) { c.textureId = cube; });
    // The six sides are uploaded between the begin and end commands of the cube. No draw samples
    // the cube, so the picture does not check its contents, just that its commands replay without
    // an error.
    for (std::uint32_t side = 0; side < 6; ++side)
        scene.add<Cmd_CubeTexture3D_upload>(
            [upload, side](auto& c) { c.textureId = cube, c.side = side, c.format = 1, upload(c); });
    scene.add<Cmd_CubeTexture3D_endFullUpload>([](auto& c) { c.textureId = cube; });
}

// Neutral state, then fc0 = (1, 0.5, 1, 1): set as floats first, then replaced as doubles.
void addState(Recording& scene)
{
    scene.add<Cmd_Context3D_setBlendFactors>([](auto& c) { c.sourceFactor = 1, c.destFactor = 0; })
        .add<Cmd_Context3D_setColorMask>([](auto& c) { c.red = c.green = c.blue = c.alpha = true; })
        .add<Cmd_Context3D_setCulling>([](auto& c) { c.triangleFaceToCull = 0; })
        .add<Cmd_Context3D_setDepthTest>([](auto& c) { c.depthMask = false, c.passCompareMode = 0; })
        .add<Cmd_Context3D_setStencilActions>([](auto& c) { c.triangleFace = 3, c.compareMode = 0; })
        .add<Cmd_Context3D_setStencilReferenceValue>([](auto& c) { c.readMask = c.writeMask = 255; })
        .add<Cmd_Context3D_setProgram>([](auto& c) { c.program = 1; })
        .add<Cmd_Context3D_setProgramConstants>([](auto& c) {
            // If the double form below failed to replace these zeros, both halves would come out
            // black and the colour checks would fail.
            const std::vector<float> wrong{0, 0, 0, 0};
            c.programType = 1, c.numRegisters = 1;
            c.dataAssign(payload(wrong), byteCount(wrong));
        })
        .add<Cmd_Context3D_setProgramConstantsDouble>([](auto& c) {
            // firstRegister keeps its default in both commands, so this lands on the register just
            // filled with zeros. Halving green alone makes the factor visible: 0x80 becomes 0x40,
            // while red and blue stay as they were.
            const std::vector<double> factors{1, 0.5, 1, 1};
            c.programType = 1, c.numRegisters = 1;
            c.dataAssign(payload(factors), byteCount(factors));
        })
        .add<Cmd_Context3D_setVertexBufferAt>([](auto& c) { c.index = 0, c.buffer = positions, c.format = float3; })
        .add<Cmd_Context3D_setVertexBufferAt>([](auto& c) { c.index = 1, c.buffer = coordinates, c.format = float2; })
        .add<Cmd_Context3D_setSamplerStateAt>(
            [](auto& c) { c.sampler = 0, c.wrap = 0, c.filter = 0, c.mipfilter = 0; });
}

// The rectangle target cleared green; the left half of the back buffer shows the sampled texture times fc0
// (narrow indices), the right half the target times fc0 (wide indices).
void addFrame(Recording& scene)
{
    // Returns a fill function for a scissor rectangle 32 wide and 64 high. x is captured by value
    // because the returned function outlives this call.
    const auto half = [](std::int32_t x) {
        return [x](Cmd_Context3D_setScissorRectangle& c) { c.x = x, c.y = 0, c.w = 32, c.h = 64; };
    };
    // The target is cleared first and the back buffer set again before the target is sampled,
    // since a texture should not be read while it is being rendered into. The blue clear marks
    // pixels that no draw reached. A numTriangles of -1 draws the whole index buffer, here 3
    // indices or one triangle. The disposals come last, when no later draw needs the resources.
    scene.add<Cmd_Context3D_setRenderToTexture>([](auto& c) { c.texture = target; })
        .add<Cmd_Context3D_clear>([](auto& c) { c.green = 1, c.alpha = 1, c.mask = 7; })
        .add<Cmd_Context3D_setRenderToTexture>([](auto& c) { c.texture = 0; })
        .add<Cmd_Context3D_clear>([](auto& c) { c.blue = 1, c.alpha = 1, c.depth = 1, c.mask = 7; })
        .add<Cmd_Context3D_setTextureAt>([](auto& c) { c.sampler = 0, c.texture = sampled; })
        .add<Cmd_Context3D_setScissorRectangle>(half(0))
        .add<Cmd_Context3D_drawTriangles>([](auto& c) { c.indexBufferId = narrow, c.numTriangles = 1; })
        .add<Cmd_Context3D_setTextureAt>([](auto& c) { c.sampler = 0, c.texture = target; })
        .add<Cmd_Context3D_setScissorRectangle>(half(32))
        .add<Cmd_Context3D_drawTriangles>([](auto& c) { c.indexBufferId = wide, c.numTriangles = -1; })
        .add<Cmd_Context3D_drawToBitmapData>()
        .add<Cmd_Context3D_present>()
        .add<Cmd_Program3D_dispose>([](auto& c) { c.programId = 1; })
        .add<Cmd_VertexBuffer3D_dispose>([](auto& c) { c.vertexBufferId = positions; })
        .add<Cmd_IndexBuffer3D_dispose>([](auto& c) { c.indexBufferId = wide; })
        .add<Cmd_Texture3D_dispose>([](auto& c) { c.textureId = sampled; })
        .add<Cmd_CubeTexture3D_dispose>([](auto& c) { c.textureId = cube; })
        .add<Cmd_RectangleTexture3D_dispose>([](auto& c) { c.textureId = target; })
        .add<Cmd_Context3D_dispose>();
}

TEST(CommandReplay, EveryCommandReplaysIntoOnePicture)
{
    Recording scene;
    addResources(scene);
    addTextures(scene);
    addState(scene);
    addFrame(scene);
    // A set, because commands such as setTextureAt occur more than once and must count once.
    std::set<CommandType> types;
    for (const auto& command : scene.commands())
        types.insert(command->getType());
    ASSERT_EQ(types.size(), 45u) << "the scene uses every command";

    ReplayContext context(19);
    // Debug mode makes commands return errors that normal mode swallows, so the check for code 0
    // below covers them too.
    context.setDebugMode(true);
    const auto [code, failed] = scene.replayInto(context);
    ASSERT_EQ(code, 0) << "command " << failed << ": " << *scene.commands()[failed];
    const Context3D::RenderStage& stage = context.getRenderStage();
    // Sampler 0 last held the rectangle target, so a count of 0 also needs that binding to be gone
    // by the end.
    EXPECT_EQ(stage.resourceCount(Context3D::textureResource), 0u);  // disposed of and bound nowhere
    EXPECT_EQ(stage.resourceCount(Context3D::programResource), 1u);  // disposed of but still set
    EXPECT_EQ(context.getProgram(1), nullptr);
    EXPECT_EQ(context.getIndexBuffer(wide), nullptr);
    // The scene disposes of the wide buffer but not of this one, and the context's own dispose
    // command leaves the entry in place.
    EXPECT_NE(context.getIndexBuffer(narrow), nullptr);

    // The back buffer can still be read after the present and dispose commands have replayed.
    const auto canvas = context.blitToCanvas(64, 64, false);
    ASSERT_EQ(canvas->getWidth(), 64);
    // Opposite corners of the left half, so a scissor rectangle that is off by one pixel is
    // noticed.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 63}}) {
        const Pixel left = pixelAt(*canvas, x, y);
        EXPECT_EQ(left.b, 0x40) << x << "," << y;
        EXPECT_EQ(left.g, 0x40);
        EXPECT_EQ(left.r, 0xC0);
        EXPECT_EQ(left.a, 255);
    }
    for (const auto& [x, y] : {std::pair{32, 0}, std::pair{63, 63}}) {
        const Pixel right = pixelAt(*canvas, x, y);
        EXPECT_EQ(right.b, 0) << x << "," << y;
        // 255 x 0.5 is 127.5, which may round either way, hence the tolerance of 1.
        EXPECT_NEAR(right.g, 128, 1);
        EXPECT_EQ(right.r, 0);
    }
}

}
}
