// Rendering into textures on the software stage, read back beside the same renders on the Direct3D 9 stage: depth and
// stencil in a texture's target, a cube face, a float target, and the mip levels of a rendered texture made by
// device copies or by the box filter.
#include "quelt3d/ReplayCanvas.h"
#include "quelt3d/ReplayContext.h"
#include "quelt3d/commands/tests/support/ReplayCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelt3d::commands::testing {
namespace {

constexpr std::int32_t bgra = 1, halfFloats = 2;  // texture formats
constexpr std::int32_t always = 0, notEqual = 7;  // compare modes
constexpr std::int32_t bothFaces = 3, set = 7;    // a triangle face and a stencil action
// These follow the index list in scene(): 0 to 2, 3 to 5, and 6 to 11 for the quad's two
// triangles. A change to that list has to be matched here.
constexpr std::int32_t small = 0, large = 3, quad = 6;  // the first index of each shape

// Records a change of fragment constant 0 and returns the recording, so it can be nested as
// draw(colour(r, ...), shape): the argument is evaluated first and the constant is set before the
// draw. Values are passed on as they are, including those outside 0 to 1.
Recording& colour(Recording& r, float red, float green, float blue)
{
    return r.add<Cmd_Context3D_setProgramConstants>([=](auto& c) {
        const std::vector<float> value{red, green, blue, 1};
        c.programType = 1, c.numRegisters = 1;
        c.dataAssign(payload(value), byteCount(value));
    });
}

Recording& draw(Recording& r, std::int32_t first, std::int32_t triangles = 1)
{
    return r.add<Cmd_Context3D_drawTriangles>(
        [=](auto& c) { c.indexBufferId = 1, c.firstIndex = first, c.numTriangles = triangles; });
}

Recording& clear(Recording& r, float red, float green, float blue)
{
    // Mask 7 clears depth to 1 and the stencil along with the colour, so either stage starts a
    // target from the same state.
    return r.add<Cmd_Context3D_clear>(
        [=](auto& c) { c.red = red, c.green = green, c.blue = blue, c.alpha = 1, c.depth = 1, c.mask = 7; });
}

Recording& renderTo(Recording& r, std::uint64_t texture, bool depthAndStencil = false, std::uint32_t face = 0)
{
    return r.add<Cmd_Context3D_setRenderToTexture>([=](auto& c) {
        c.texture = texture, c.enableDepthAndStencil = depthAndStencil, c.surfaceSelector = face;
    });
}

// The texture gets id 1, the one renderTo and program 2 refer to in the scenes.
Recording& texture(Recording& r, std::int32_t side, std::int32_t format, bool renderTarget)
{
    return r.add<Cmd_Context3D_createTexture>([=](auto& c) {
        c.resultId = 1, c.width = c.height = side, c.format = format, c.optimizeForRenderToTexture = renderTarget;
    });
}

// A 64 x 64 back buffer without depth; program 1 draws in fragment constant 0, program 2 samples texture 1 with
// mipmaps. Vertex buffer 1 holds a small triangle in the middle at depth 0.3, a triangle over the whole target at
// depth 0.6, and a quad over the target whose texture coordinates run from 0 to 8.
Recording scene()
{
    Recording r;
    r.add<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = c.height = 64; })
        .add<Cmd_Context3D_createProgram>([](auto& c) { c.resultId = 1; })
        .add<Cmd_Program3D_upload>([](auto& c) { fillProgram(c, 1, "mov op, va0", "mov oc, fc0"); })
        .add<Cmd_Context3D_createProgram>([](auto& c) { c.resultId = 2; })
        .add<Cmd_Program3D_upload>([](auto& c) {
            fillProgram(c, 2, "mov op, va0\nmov v0, va1",
                "tex ft0, v0, fs0 <2d, nearest, mipnearest, repeat>\nmov oc, ft0");
        })
        .add<Cmd_Context3D_createVertexBuffer>(
            [](auto& c) { c.resultId = 1, c.numVertices = 10, c.data32PerVertex = 5; })
        .add<Cmd_VertexBuffer3D_upload>([](auto& c) {
            // Five floats, 20 bytes, make a vertex: three for position, two for texture
            // coordinates. Vertices 0 to 2 are the small triangle, 3 to 5 the large one, whose
            // corners at 3 reach past the target so that it covers all of it, and 6 to 9 the quad.
            const std::vector<float> vertices{-0.5f, -0.5f, 0.3f, 0, 0, 0.5f, -0.5f, 0.3f, 0, 0, 0, 0.5f, 0.3f, 0, 0,
                -1, -1, 0.6f, 0, 0, 3, -1, 0.6f, 0, 0, -1, 3, 0.6f, 0, 0,
                -1, 1, 0.5f, 0, 0, 1, 1, 0.5f, 8, 0, -1, -1, 0.5f, 0, 8, 1, -1, 0.5f, 8, 8};
            c.contextId = 1, c.bytesPerVertex = 20, c.numVertices = 10;
            c.srcAssign(payload(vertices), byteCount(vertices));
        })
        .add<Cmd_Context3D_createIndexBuffer>([](auto& c) { c.resultId = 1, c.numIndices = 12; })
        .add<Cmd_IndexBuffer3D_upload16>([](auto& c) {
            const std::vector<std::uint16_t> indices{0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 9};
            c.indexBufferId = 1, c.count = 12;
            c.sourceAssign(payload(indices), byteCount(indices));
        })
        .add<Cmd_Context3D_setProgram>([](auto& c) { c.program = 1; })
        .add<Cmd_Context3D_setVertexBufferAt>([](auto& c) { c.buffer = 1, c.format = float3; });
    return r;
}

// The small triangle, marked in the stencil, hides the large one behind it; blue then lands where it is unmarked.
Recording depthAndStencil()
{
    Recording r = scene();
    texture(r, 32, bgra, true);
    clear(renderTo(r, 1, true), 0, 0, 0);
    // Reference 1 with full masks: wherever the small triangle passes, the set action below writes
    // 1 over the cleared stencil.
    r.add<Cmd_Context3D_setStencilReferenceValue>([](auto& c) { c.referenceValue = 1, c.readMask = c.writeMask = 255; })
        .add<Cmd_Context3D_setStencilActions>(
            [](auto& c) { c.triangleFace = bothFaces, c.compareMode = always, c.actionOnBothPass = set; });
    draw(colour(r, 0, 1, 0), small);
    // Sent again without a pass action, so that the large red triangle does not mark the stencil
    // as well.
    r.add<Cmd_Context3D_setStencilActions>([](auto& c) { c.triangleFace = bothFaces, c.compareMode = always; });
    // At depth 0.6 the red fails behind the green at 0.3 and lands on the rest of the target.
    draw(colour(r, 1, 0, 0), large);
    // Not equal to 1 lets the blue through outside the small triangle. The depth test must be
    // opened too, because the blue has the same depth, 0.6, as the red already there; after that
    // the stencil alone decides. Green stays in the middle, and blue replaces the red.
    r.add<Cmd_Context3D_setStencilActions>([](auto& c) { c.triangleFace = bothFaces, c.compareMode = notEqual; })
        .add<Cmd_Context3D_setDepthTest>([](auto& c) { c.passCompareMode = always; });
    draw(colour(r, 0, 0, 1), large);
    return r;
}

Recording cubeFace()
{
    Recording r = scene();
    r.add<Cmd_Context3D_createCubeTexture>(
        [](auto& c) { c.resultId = 1, c.size = 32, c.format = bgra, c.optimizeForRenderToTexture = true; });
    // Face 4 is used rather than the default 0, so a stage that ignored the selector would not
    // deliver the picture expected.
    clear(renderTo(r, 1, false, 4), 0, 1, 0);
    draw(colour(r, 1, 1, 1), small);
    return r;
}

Recording floatTarget()
{
    Recording r = scene();
    texture(r, 32, halfFloats, true);
    // Clear and draw reach bytes differently: the cleared 0.5 is expected as 127, truncated, and
    // the drawn 0.5 as 128, rounded. The drawn 2 and -1 end at 255 and 0.
    clear(renderTo(r, 1), 0.5f, 1, 0.25f);
    draw(colour(r, 2, 0.5f, -1), small);
    return r;
}

// Rendered into, then sampled four texels to a pixel: levels 1 and 2 must follow level 0.
Recording mipSampled(bool renderTarget)
{
    // The flag picks how the lower levels are made: device copies for a texture created as a
    // render target, the box filter for one that was not.
    Recording r = scene();
    texture(r, 32, bgra, renderTarget);
    clear(renderTo(r, 1), 1, 0, 0);
    draw(colour(r, 1, 1, 1), small);
    // With its fields left at their defaults this command returns to the back buffer, which hands
    // the rendered picture to the texture before it is sampled.
    r.add<Cmd_Context3D_setRenderToTexture>([](auto&) {});
    clear(r, 0, 0, 0);
    r.add<Cmd_Context3D_setProgram>([](auto& c) { c.program = 2; })
        .add<Cmd_Context3D_setTextureAt>([](auto& c) { c.texture = 1; })
        .add<Cmd_Context3D_setVertexBufferAt>(
            [](auto& c) { c.index = 1, c.buffer = 1, c.bufferOffset = 3, c.format = float2; });
    // Coordinates from 0 to 8 over 64 pixels repeat the texture every 8 pixels, so 32 texels fall
    // on 8 pixels, four to each, which selects level 2. Offset 3 above skips the position to reach
    // the coordinates.
    draw(r, quad, 2);
    return r;
}

struct Probe {
    std::int32_t x, y;
    Pixel pixel;
};

// With fromTexture the picture is taken from the texture still set as target, otherwise from the
// back buffer; side is the width and height to read, 32 or 64 to match.
struct Case {
    const char* name;
    Recording recording;
    bool fromTexture;
    std::int32_t side;
    std::vector<Probe> probes;  // pixels of the picture on either stage
};

std::vector<std::uint8_t> bytesOf(ReplayCanvas& canvas)
{
    std::vector<std::uint8_t> bytes;
    if (!canvas.lockBeforeReading())
        return bytes;
    // Copies whole rows, bytes per row times height, before unlocking, so the result stays usable
    // after the canvas is gone. A canvas that cannot be locked gives an empty result.
    bytes.assign(canvas.getData(), canvas.getData() + canvas.getBytesPerRow() * canvas.getHeight());
    canvas.unlockAfterReading();
    return bytes;
}

TEST(RenderToTextureSwiftTest, TexturesRenderAndReadBackAsOnTheDirect3D9Stage)
{
    constexpr Pixel red{0, 0, 255, 255}, green{0, 255, 0, 255}, blue{255, 0, 0, 255}, white{255, 255, 255, 255};
    Case cases[] = {
        {"depth and stencil", depthAndStencil(), true, 32, {{16, 17, green}, {2, 2, blue}}},
        {"cube face", cubeFace(), true, 32, {{16, 17, white}, {2, 2, green}}},
        {"float target", floatTarget(), true, 32, {{2, 2, {63, 255, 127, 255}}, {16, 17, {0, 128, 255, 255}}}},
        {"mips by copies", mipSampled(true), false, 64, {{1, 1, red}}},
        {"mips by the box filter", mipSampled(false), false, 64, {{1, 1, red}}},
    };
    for (Case& c : cases) {
        std::vector<std::uint8_t> pictures[2];
        for (const RenderStageKind kind : {RenderStageKind::direct3D9, RenderStageKind::software}) {
            const bool software = kind == RenderStageKind::software;
            const std::string stage = std::string(c.name) + (software ? " on the software stage" : "");
            ReplayContext context(17, CompressedTextureFormat::none, kind);
            // Stops the test when a command fails, since the picture of a partly replayed
            // recording would say nothing about rendering.
            ASSERT_EQ(c.recording.replayInto(context).first, 0) << stage;
            const std::unique_ptr<ReplayCanvas> canvas = context.blitToCanvas(c.side, c.side, c.fromTexture);
            ASSERT_EQ(canvas->getWidth(), c.side) << stage;
            ASSERT_EQ(canvas->getHeight(), c.side) << stage;
            // The flag serves as index: the Direct3D 9 picture goes to 0, the software one to 1.
            pictures[software] = bytesOf(*canvas);
            for (const Probe& p : c.probes) {
                const Pixel at = pixelAt(*canvas, p.x, p.y);
                EXPECT_EQ(std::vector<int>({at.b, at.g, at.r, at.a}),
                    std::vector<int>({p.pixel.b, p.pixel.g, p.pixel.r, p.pixel.a}))
                    << stage << " at " << p.x << ", " << p.y;
            }
        }
        // The probes check a few known colours on either stage, so two equally wrong pictures do
        // not pass there; this comparison then demands that the stages agree in all bytes.
        EXPECT_TRUE(pictures[1] == pictures[0]) << c.name;
    }
}

}
}
