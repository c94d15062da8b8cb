// Captures replayed by quelt3d-replay beside the same scenes drawn on llvmpipe, the same picture on every run and on
// the software stage.
#include "quelt3d/context3d/TextureTranscoding.h"
#include "tools/tests/replay/ReplayScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace replaytest {
namespace {

using d3d9sw::scenetest::DumpOutcome;
using d3d9sw::scenetest::readAll;
using d3d9sw::scenetest::readPicture;
using d3d9sw::scenetest::runProgram;

constexpr std::int32_t kSide = 64;

// Blue, green, red, alpha bytes of a texel.
void push(std::vector<std::uint8_t>& bytes, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
          std::uint8_t alpha = 255)
{
    // Callers name red first while memory holds blue first, the order that kBgra uploads and the
    // oracle's A8R8G8B8 files share.
    bytes.insert(bytes.end(), {blue, green, red, alpha});
}

std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed)
{
    // The standard fixes the sequence of mt19937 for a given seed, so the bytes, and with them the
    // recorded hashes, do not vary between libraries.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes)
        b = std::uint8_t(random());
    return bytes;
}

// Geometry keeps a pixel inside the target's edges: the oracle loses the top row of what it clips there.
constexpr float kEdge = 0.97f;

// A quad over the target with texture coordinates from 0 to 1.
std::size_t fullQuad(Mesh& mesh, float z = 0.5f)
{
    // Corners go top left, top right, bottom left, bottom right, with v = 0 at the top. The result
    // is the quad's first index, which draw() takes.
    return mesh.quad({-kEdge, kEdge, z, 1}, {kEdge, kEdge, z, 1}, {-kEdge, -kEdge, z, 1}, {kEdge, -kEdge, z, 1},
                     {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1});
}

void clearsAndBlending(ReplayScene& s)
{
    Mesh mesh(kSide, kSide);
    // Both rectangles go into the mesh before s.mesh() records it; geometry added later would be
    // missing from the uploaded buffers.
    const std::size_t opaque = mesh.rectangle(-0.8f, 0.8f, 0.3f, -0.3f, 0.5f, {0.9f, 0.2f, 0.1f, 1});
    const std::size_t veil = mesh.rectangle(-0.2f, 0.5f, 0.9f, -0.9f, 0.5f, {0.1f, 0.3f, 1.0f, 0.4f});
    // The clear has channels outside [0, 1]. The oracle's line gets them clamped: 1.5 becomes 255,
    // -0.5 becomes 0 and 0.25 becomes 64, giving 0xFFFF0040.
    s.clear({1.5f, -0.5f, 0.25f, 1}).colourProgram(1).mesh(mesh, 1, 1).draw(1, mesh, opaque, 2);
    // Set after the opaque draw, so just the veil blends. Where they overlap, red is 0.1 * 0.4 +
    // 0.9 * 0.6 = 0.58 and blue 1.0 * 0.4 + 0.1 * 0.6 = 0.46.
    s.call<Cmd_Context3D_setBlendFactors>(
        [](Cmd_Context3D_setBlendFactors& c) { c.sourceFactor = kSourceAlpha, c.destFactor = kOneMinusSourceAlpha; },
        "rs ALPHABLENDENABLE TRUE\nrs SRCBLEND SRCALPHA\nrs DESTBLEND INVSRCALPHA\n");
    s.draw(1, mesh, veil, 2);
}

void depthAndStencil(ReplayScene& s)
{
    Mesh mesh(kSide, kSide);
    // Depths are 0.6, 0.3 and 0.45 in drawing order. With the test at less, near covers far, and
    // middle covers far but must stay hidden where it meets near, so a missing depth test shows.
    const std::size_t far = mesh.rectangle(-0.9f, 0.9f, 0.2f, -0.2f, 0.6f, {1, 0, 0, 1});
    const std::size_t near = mesh.rectangle(-0.4f, 0.4f, 0.6f, -0.6f, 0.3f, {0, 1, 0, 1});
    const std::size_t middle = mesh.rectangle(-0.1f, 0.95f, 0.95f, 0.1f, 0.45f, {0, 0, 1, 1});
    const std::size_t mark = mesh.rectangle(-0.7f, -0.3f, 0.7f, -0.8f, 0.9f, {1, 1, 1, 1});
    const std::size_t yellow = mesh.rectangle(-kEdge, kEdge, kEdge, -kEdge, 0.1f, {1, 1, 0, 1});
    // Stencil starts at 0, so that the value 1 written by the mark tells its pixels from the rest.
    s.clear({0.1f, 0.1f, 0.1f, 1}, 1, 0).colourProgram(1).mesh(mesh, 1, 1);
    s.draw(1, mesh, far, 2).draw(1, mesh, near, 2).draw(1, mesh, middle, 2);
    // Stencil 1 where the mark is drawn, colour untouched; then yellow only there.
    s.call<Cmd_Context3D_setColorMask>([](Cmd_Context3D_setColorMask&) {}, "rs COLORWRITEENABLE 0\n");
    // Reference 1 serves both passes below: it is the value the mark writes and the value yellow
    // is compared with.
    s.call<Cmd_Context3D_setStencilReferenceValue>(
        [](Cmd_Context3D_setStencilReferenceValue& c) { c.referenceValue = 1, c.readMask = 255, c.writeMask = 255; },
        "rs STENCILENABLE TRUE\nrs STENCILREF 1\nrs STENCILMASK 255\nrs STENCILWRITEMASK 255\n");
    s.call<Cmd_Context3D_setStencilActions>(
        [](Cmd_Context3D_setStencilActions& c) {
            // The value is stored on the action for stencil and depth both passing, so the mark
            // depends on the depth setting that follows.
            c.triangleFace = kFrontAndBack, c.compareMode = kAlways, c.actionOnBothPass = kSet;
        },
        "rs STENCILFUNC ALWAYS\nrs STENCILPASS REPLACE\nrs STENCILFAIL KEEP\nrs STENCILZFAIL KEEP\n");
    // The mark lies at 0.9, behind the three rectangles. With the less test it would fail over
    // them and leave their stencil at 0; always lets it through, and the depth mask keeps the
    // stored depths as they were.
    s.call<Cmd_Context3D_setDepthTest>(
        [](Cmd_Context3D_setDepthTest& c) { c.depthMask = false, c.passCompareMode = kAlways; },
        "rs ZFUNC ALWAYS\nrs ZWRITEENABLE FALSE\n");
    s.draw(1, mesh, mark, 2);
    // Colour writing has to come back before the yellow quad, or the stencil result would never
    // show in the picture.
    s.call<Cmd_Context3D_setColorMask>(
        [](Cmd_Context3D_setColorMask& c) { c.red = true, c.green = true, c.blue = true, c.alpha = true; },
        "rs COLORWRITEENABLE 15\n");
    // Yellow spans nearly the whole target but passes just where the stencil equals 1. Depth still
    // compares as always, so its 0.1 plays no part.
    s.call<Cmd_Context3D_setStencilActions>(
        [](Cmd_Context3D_setStencilActions& c) { c.triangleFace = kFrontAndBack, c.compareMode = kEqual; },
        "rs STENCILFUNC EQUAL\nrs STENCILPASS KEEP\n");
    s.draw(1, mesh, yellow, 2);
}

void mipMappedQuads(ReplayScene& s)
{
    // 16 x 16: level 0 a checkerboard, every smaller level a colour of its own.
    const std::uint8_t colours[][3] = {{0, 0, 0}, {0, 200, 0}, {0, 0, 220}, {230, 230, 0}, {200, 0, 200}};
    // Levels of 16, 8, 4, 2 and 1 texels a side follow each other, 341 texels or 1364 bytes, in
    // the order texture() cuts them up again.
    std::vector<std::uint8_t> bytes;
    for (int level = 0; level < 5; ++level)
        for (int y = 0; y < (16 >> level); ++y)
            for (int x = 0; x < (16 >> level); ++x)
                if (level == 0)
                    (x / 2 + y / 2) % 2 ? push(bytes, 255, 255, 255) : push(bytes, 220, 30, 30);
                else
                    push(bytes, colours[level][0], colours[level][1], colours[level][2]);
    Mesh mesh(kSide, kSide);
    std::vector<std::size_t> cells;
    // The texture is 16 texels wide and a cell 16 pixels, so a span is also the texels per pixel.
    // Its base-2 logarithm is about -0.15, 0.77, 1.72 and 2.63, which the nearest mip rounds to
    // levels 0, 1, 2 and 3.
    const float spans[] = {0.9f, 1.7f, 3.3f, 6.2f};  // texture spans of a 16-pixel cell: levels 0 to 3
    for (int index = 0; index < 4; ++index) {
        const float x = -1.0f + 0.5f * float(index), u = 0.0033f, v = 0.0033f, span = spans[index];
        // Three of the spans run past coordinate 1, which is why the cells are drawn with a
        // repeating sampler.
        cells.push_back(mesh.quad({x, 0.5f, 0.5f, 1}, {x + 0.5f, 0.5f, 0.5f, 1}, {x, 0, 0.5f, 1},
                                  {x + 0.5f, 0, 0.5f, 1}, {u, v, 0, 1}, {u + span, v, 0, 1}, {u, v + span, 0, 1},
                                  {u + span, v + span, 0, 1}));
    }
    const std::size_t big = mesh.quad({-kEdge, -0.1f, 0.5f, 1}, {kEdge, -0.1f, 0.5f, 1}, {-kEdge, -kEdge, 0.5f, 1},
                                      {kEdge, -kEdge, 0.5f, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1});
    s.clear({0, 0, 0, 1}).texture({1, false, kBgra, "A8R8G8B8", 16, 16, 5, false, bytes}).sample(1);
    // Sampler states are part of the fragment program in the capture, so another way of sampling
    // needs another program.
    s.samplingProgram(1, {"2d", "rgba", "nearest", "mipnearest", "repeat"}).mesh(mesh, 1, 1);
    for (const std::size_t cell : cells)
        s.draw(1, mesh, cell, 2);
    // Texture 1 stays on stage 0; the new program reads level 0 alone, filtered linearly and
    // clamped.
    s.samplingProgram(2, {"2d", "rgba", "linear", "mipnone", "clamp"}).draw(1, mesh, big, 2);
}

void compressedTextures(ReplayScene& s)
{
    // 8 x 8 texels are 2 x 2 blocks, at 8 bytes a block for DXT1 and 16 for DXT5.
    std::vector<std::uint8_t> dxt1 = randomBytes(2 * 2 * 8, 11), dxt5 = randomBytes(2 * 2 * 16, 12);
    // The block's two end colours read 0x1000 and 0xFFFF, low byte first. A first colour not above
    // the second is what selects the three-colour mode.
    dxt1[0] = 0x00, dxt1[1] = 0x10, dxt1[2] = 0xFF, dxt1[3] = 0xFF;  // a block of the three-colour mode as well
    Mesh mesh(kSide, kSide);
    const std::size_t left = mesh.quad({-kEdge, kEdge, 0.5f, 1}, {0, kEdge, 0.5f, 1}, {-kEdge, -kEdge, 0.5f, 1},
                                       {0, -kEdge, 0.5f, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1});
    const std::size_t right =
        mesh.quad({0, kEdge, 0.5f, 1}, {kEdge, kEdge, 0.5f, 1}, {0, -kEdge, 0.5f, 1}, {kEdge, -kEdge, 0.5f, 1},
                  {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1});
    s.clear({0, 0, 0, 0}).mesh(mesh, 1, 1);
    // The oracle binds a texture to stage 0 when it is made, so the left quad must be drawn before
    // texture 2 exists; made together, both halves would sample the DXT5 one there.
    s.texture({1, false, kDxt1, "DXT1", 8, 8, 1, false, dxt1}).sample(1);
    s.samplingProgram(1, {"2d", "dxt1", "nearest", "mipnone", "clamp"}).draw(1, mesh, left, 2);
    s.texture({2, false, kDxt5, "DXT5", 8, 8, 1, false, dxt5}).sample(2);
    s.samplingProgram(2, {"2d", "dxt5", "nearest", "mipnone", "clamp"}).draw(1, mesh, right, 2);
}

// ETC1 data replayed with transcoding: the oracle gets the texels the decoder makes of it.
void etc1Texture(ReplayScene& s)
{
    // 16 x 16 texels are 4 x 4 blocks of 8 bytes, 128 bytes in all.
    const std::vector<std::uint8_t> blocks = randomBytes(4 * 4 * 8, 13);
    std::vector<std::uint8_t> texels;
    EXPECT_EQ(quelt3d::context3d::TranscodeTexture(quelt3d::context3d::CompressedData::etc1, blocks.data(),
                                                   std::int64_t(blocks.size()), 16, 16, false, texels),
              0);
    Mesh mesh(kSide, kSide);
    const std::size_t quad = fullQuad(mesh);
    s.clear({0, 0, 0, 1}).mesh(mesh, 1, 1);
    // The blocks are recorded as DXT1, which has the same 8 bytes for 4 x 4 texels, so the upload
    // sizes fit. They are read as ETC1 because the scene's options pass --transcode etc1; the
    // oracle gets the decoded texels instead.
    s.texture({1, false, kDxt1, "A8R8G8B8", 16, 16, 1, false, blocks, texels}).sample(1);
    s.samplingProgram(1, {"2d", "dxt1", "nearest", "mipnone", "clamp"}).draw(1, mesh, quad, 2);
}

// A triangle drawn into a texture and into a cube face, each then sampled on the back buffer.
void renderToTextures(ReplayScene& s)
{
    std::vector<std::uint8_t> plain, faces;
    // This fill differs from the later clear, which gives about 51, 51, 153, so a clear that
    // missed the texture would show.
    for (int i = 0; i < 32 * 32; ++i)
        push(plain, 40, 40, 160);
    // 64 texels make a face, so red steps by 40 from face to face: 0, 40, 80, 120, 160, 200. A
    // wrong face sampled later can be told by its colour.
    for (int i = 0; i < 6 * 8 * 8; ++i)
        push(faces, std::uint8_t(i / 64 * 40), 60, 60);
    Mesh mesh(kSide, kSide);
    const std::size_t triangle = mesh.indices.size();
    mesh.indices.insert(mesh.indices.end(), {mesh.vertex({-0.8f, 0.8f, 0.5f, 1}, {1, 0, 0, 1}),
                                             mesh.vertex({0.9f, 0.45f, 0.5f, 1}, {0, 1, 0, 1}),
                                             mesh.vertex({-0.35f, -0.85f, 0.5f, 1}, {0, 0, 1, 1})});
    const std::size_t show2d = mesh.quad({-kEdge, kEdge, 0.5f, 1}, {0, kEdge, 0.5f, 1}, {-kEdge, -kEdge, 0.5f, 1},
                                         {0, -kEdge, 0.5f, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1});
    // At the corners y is -1 while x and z stay within 0.95 and 0.93, so y is the largest part
    // across the quad and the lookups stay on the negative y face, number 3, the one rendered to.
    const std::size_t showCube =
        mesh.quad({0, kEdge, 0.5f, 1}, {kEdge, kEdge, 0.5f, 1}, {0, -kEdge, 0.5f, 1}, {kEdge, -kEdge, 0.5f, 1},
                  {-0.95f, -1, 0.93f, 1}, {0.95f, -1, 0.93f, 1}, {-0.95f, -1, -0.93f, 1}, {0.95f, -1, -0.93f, 1});
    s.clear({0, 0, 0, 1}).mesh(mesh, 1, 1).colourProgram(1);
    // The target's own size goes along because the oracle's half-pixel offset depends on it: 1/32
    // here against 1/64 on the back buffer.
    s.texture({1, false, kBgra, "A8R8G8B8", 32, 32, 1, true, plain}).renderTo(1, 32, 32);
    // The target goes back to the back buffer before the texture is sampled, so it is not read
    // while being drawn into.
    s.clear({0.2f, 0.2f, 0.6f, 1}).draw(1, mesh, triangle, 1).renderToBackBuffer(kSide, kSide).sample(1);
    s.samplingProgram(2, {"2d", "rgba", "nearest", "mipnone", "clamp"}).draw(1, mesh, show2d, 2);
    // Stage 0 is emptied and the plain colour program made again under id 1, since the sampling
    // program is still the current one at this point.
    s.sample(0).colourProgram(1);
    // Face 3 must agree with the face that the coordinates of `showCube` point at.
    s.texture({2, true, kBgra, "A8R8G8B8", 8, 8, 1, true, faces}).renderTo(2, 8, 8, 3);
    s.clear({0.5f, 0.3f, 0.1f, 1}).draw(1, mesh, triangle, 1).renderToBackBuffer(kSide, kSide).sample(2);
    s.samplingProgram(3, {"cube", "rgba", "nearest", "mipnone", "clamp"}).draw(1, mesh, showCube, 2);
}

// Colours beyond [0, 1] kept by a half-float target, shown scaled on the back buffer.
void floatTarget(ReplayScene& s)
{
    Mesh mesh(16, 16);
    const std::size_t bright = mesh.rectangle(-0.8f, 0.8f, 0.4f, -0.4f, 0.5f, {2.5f, -0.75f, 0.3f, 0.6f});
    const std::size_t veil = mesh.rectangle(-0.2f, 0.2f, 0.9f, -0.9f, 0.5f, {0.2f, 0.9f, 1.25f, 0.35f});
    const std::size_t show = fullQuad(mesh);
    // Two registers: the first multiplies a texel and the second is added, which brings values
    // beyond [0, 1] back into the visible range.
    const std::vector<float> scale = {0.25f, 0.25f, 0.25f, 0.5f, 0.3f, 0.3f, 0.3f, 0.2f};
    s.clear({0, 0, 0, 1}).mesh(mesh, 1, 1).colourProgram(1);
    // Half floats take 8 bytes a texel; the texture starts as zeros.
    s.texture({1, false, kHalfFloats, "A16B16G16R16F", 16, 16, 1, true, std::vector<std::uint8_t>(16 * 16 * 8)});
    s.renderTo(1, 16, 16).clear({0.5f, 0.25f, 2.0f, 1}).draw(1, mesh, bright, 2);
    s.call<Cmd_Context3D_setBlendFactors>(
        [](Cmd_Context3D_setBlendFactors& c) { c.sourceFactor = kSourceAlpha, c.destFactor = kOneMinusSourceAlpha; },
        "rs ALPHABLENDENABLE TRUE\nrs SRCBLEND SRCALPHA\nrs DESTBLEND INVSRCALPHA\n");
    // Over the bright quad, red becomes 0.2 * 0.35 + 2.5 * 0.65 = 1.695 and is shown as 1.695 *
    // 0.25 + 0.3 = 0.72. A target that clamped to 1 would give 0.72 and show 0.48.
    s.draw(1, mesh, veil, 2);
    // One and zero replace what is there, so the texture is shown without mixing in the back
    // buffer.
    s.call<Cmd_Context3D_setBlendFactors>(
        [](Cmd_Context3D_setBlendFactors& c) { c.sourceFactor = kOne, c.destFactor = kZero; },
        "rs ALPHABLENDENABLE FALSE\n");
    s.renderToBackBuffer(kSide, kSide).sample(1);
    s.samplingProgram(2, {"2d", "rgba", "nearest", "mipnone", "clamp"}, "mul ft0, ft0, fc0\nadd oc, ft0, fc1\n",
                      "oC0 = r0 * pc[0] + pc[1];");
    s.call<Cmd_Context3D_setProgramConstants>(
        [&](Cmd_Context3D_setProgramConstants& c) {
            // The 8 floats of `scale` fill registers 0 and 1, read as fc0 and fc1. The oracle's
            // psc lines spell out the same numbers and must change with them.
            c.programType = kFragmentProgram, c.firstRegister = 0, c.numRegisters = 2;
            c.dataAssign(quelt3d::testing::payloadCopy(scale), quelt3d::testing::payloadSize(scale));
        },
        "psc 0 0.25 0.25 0.25 0.5\npsc 1 0.3 0.3 0.3 0.2\n");
    s.draw(1, mesh, show, 2);
}

// 100,000 vertices over the target, their triangles named by 32-bit indices.
void bigMesh(ReplayScene& s)
{
    // 400 * 250 is 100,000 vertices, more than the 65,536 that a 16-bit index can name.
    constexpr std::uint32_t columns = 400, rows = 250;
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < columns; ++x) {
            const float u = float(x) / float(columns - 1), v = float(y) / float(rows - 1);
            // The render stage moves positions by -1/64 and 1/64 for half a pixel on this target;
            // the added terms take back half of that move. Position and colour make up 8 floats a
            // vertex.
            vertices.insert(vertices.end(),
                            {kEdge * (2.0f * u - 1.0f) + 0.5f / kSide, kEdge * (1.0f - 2.0f * v) - 0.5f / kSide, 0.5f,
                             1, u, v, 0.5f + 0.5f * u * v, 1});
        }
    // Cells of 7 x 9 vertices keep the triangles larger than a pixel; the last row and column close the grid.
    const auto step = [](std::uint32_t at, std::uint32_t by, std::uint32_t count) {
        // The clamp to the last row or column ends the loops. Rows go up to 243 and then to 249,
        // not 252; columns reach 399 exactly, as 57 * 7.
        return std::min(at + by, count - 1);
    };
    for (std::uint32_t y = 0; y + 1 < rows; y = step(y, 9, rows))
        for (std::uint32_t x = 0; x + 1 < columns; x = step(x, 7, columns)) {
            const std::uint32_t a = y * columns + x, b = y * columns + step(x, 7, columns);
            // b - a is the width of this cell, so d stays in the same column as b. There are 57 *
            // 28 cells, or 3192 triangles.
            const std::uint32_t c = step(y, 9, rows) * columns + x, d = c + (b - a);
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    // These names are repeated in the oracle's stream and indices lines below, which must follow
    // any change.
    writeVector("bigmesh.vb", vertices);
    writeVector("bigmesh.ib", indices);
    s.clear({0, 0, 0, 1}).colourProgram(1).vertices(1, vertices);
    // The buffers are recorded by hand because mesh() writes 16-bit indices.
    s.call<Cmd_Context3D_createIndexBuffer>(
        [&](Cmd_Context3D_createIndexBuffer& c) { c.resultId = 1, c.numIndices = std::int32_t(indices.size()); });
    s.call<Cmd_IndexBuffer3D_upload32>(
        [&](Cmd_IndexBuffer3D_upload32& c) {
            c.indexBufferId = 1, c.count = std::int32_t(indices.size());
            c.sourceAssign(quelt3d::testing::payloadCopy(indices), quelt3d::testing::payloadSize(indices));
        },
        "decl 0 0 FLOAT4 0 0 16 FLOAT4 1\nstream 0 32 bigmesh.vb\nindices 32 bigmesh.ib\n");
    s.draw(1, 0, indices.size() / 3, vertices.size() / 8);
}

// `name` also names the scene's files. `hash` is used by the thread test alone and must be renewed
// when a scene's picture changes on purpose. `options` go on the command line before the capture.
struct Scene {
    const char* name;
    std::function<void(ReplayScene&)> build;
    std::uint64_t hash;  // of the replayed picture's pixels
    bool depthAndStencil = false;
    std::vector<std::string> options = {};
};

const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> all = {
        {"blend", clearsAndBlending, 0xa4159b4a33e5ec82ULL},
        {"depthstencil", depthAndStencil, 0x026c60bc92ac5379ULL, true},
        {"mipmaps", mipMappedQuads, 0x8a10bc8bd059f023ULL},
        {"compressed", compressedTextures, 0x1fb128a65347b6beULL},
        {"etc1", etc1Texture, 0xb73328eb0147711cULL, false, {"--transcode", "etc1"}},
        {"rendertotexture", renderToTextures, 0x4326fdd31cd0e636ULL},
        {"floattarget", floatTarget, 0xec5efbb9deb110e7ULL},
        {"bigmesh", bigMesh, 0x496950bacd52656aULL},
    };
    return all;
}

// Writes the scene's capture; the replay's arguments without the picture's path.
std::vector<std::string> saveScene(const Scene& scene)
{
    // The count of recorded calls is the command to stop after, so the picture shows the finished
    // scene. Callers append the output path, which has to come last.
    ReplayScene s(scene.name, kSide, kSide, scene.depthAndStencil);
    scene.build(s);
    s.save();
    std::vector<std::string> arguments = scene.options;
    arguments.insert(arguments.end(),
                     {(folder() / (std::string(scene.name) + ".kvl")).string(), std::to_string(s.commands())});
    return arguments;
}

// Applied to the oracle's picture alone; the replayed one keeps the alpha it was written with, so
// a wrong alpha there is not hidden.
void setAlphaToOne(d3d9sw::scenetest::Picture& picture)
{
    for (auto& texel : picture.texels)
        texel[3] = 1.0f;
}

TEST(ReplayScene, CapturesReplayAsTheOracleDrawsThemAndTheSameOnEveryRun)
{
    for (const Scene& scene : scenes()) {
        std::vector<std::string> arguments = saveScene(scene);
        // An empty last argument that replay() overwrites with the output path of the run at hand.
        arguments.push_back("");
        const auto replay = [&](const std::string& out) {
            arguments.back() = (folder() / out).string();
            return runProgram(QUELT3D_REPLAY, arguments);
        };
        const std::string ours = std::string(scene.name) + ".replay.png",
                          again = std::string(scene.name) + ".again.png";
        // The oracle draws while the capture is replayed.
        const std::string oracleErrors = (folder() / "oracle.err").string();
        boost::process::child oracle(
            boost::process::exe = GL_SCENE,
            boost::process::args = {(folder() / (std::string(scene.name) + ".gl.scene")).string(),
                                    (folder() / (std::string(scene.name) + ".gl.png")).string()},
            boost::process::std_out > boost::process::null, boost::process::std_err > oracleErrors);
        // Two separate runs of the same arguments, written to different files so that their bytes
        // can be compared.
        const DumpOutcome first = replay(ours), second = replay(again);
        // The wait comes before the assertions, since those can leave the test early, and before
        // the exit code and the oracle's picture are read.
        oracle.wait();
        d3d9sw::scenetest::keepSceneFiles();
        ASSERT_EQ(first.status, 0) << scene.name << ": " << first.out << first.err;
        EXPECT_EQ(first.out, "picture 64 64 back-buffer\n") << scene.name;
        ASSERT_EQ(oracle.exit_code(), 0) << scene.name << ": " << telemetry::testing::readText(oracleErrors);
        // Two replays must agree to the byte, whereas the oracle is another renderer and its
        // picture goes to expectAlike instead.
        EXPECT_EQ(readAll(folder() / ours), readAll(folder() / again)) << scene.name;
        d3d9sw::scenetest::Picture replayed = readPicture(folder() / ours, D3DFMT_A8R8G8B8, kSide, kSide);
        d3d9sw::scenetest::Picture drawn =
            readPicture(folder() / (std::string(scene.name) + ".gl.png"), D3DFMT_A8R8G8B8, kSide, kSide);
        setAlphaToOne(drawn);
        d3d9sw::scenetest::expectAlike(scene.name, replayed, drawn, D3DFMT_A8R8G8B8, kSide, kSide);
    }
}

// Every scene, those drawn into textures and a cube face included, replays to the same PNG bytes on the software
// stage as on the default one.
TEST(ReplayScene, EverySceneGivesTheSamePictureOnTheSoftwareStage)
{
    for (const Scene& scene : scenes()) {
        const std::vector<std::string> arguments = saveScene(scene);
        const auto replay = [&](const std::vector<std::string>& stage, const std::string& out) {
            // The stage option is put in front of the scene's own options and the capture; an
            // empty list leaves the default stage.
            std::vector<std::string> withOut = stage;
            withOut.insert(withOut.end(), arguments.begin(), arguments.end());
            withOut.push_back((folder() / out).string());
            return runProgram(QUELT3D_REPLAY, withOut);
        };
        const std::string name = scene.name;
        const DumpOutcome standard = replay({}, name + ".standard.png");
        const DumpOutcome software = replay({"--software-stage"}, name + ".software.png");
        ASSERT_EQ(standard.status, 0) << name << ": " << standard.out << standard.err;
        ASSERT_EQ(software.status, 0) << name << " on the software stage: " << software.out << software.err;
        EXPECT_EQ(software.out, standard.out) << name;
        const std::vector<std::uint8_t> expected = readAll(folder() / (name + ".standard.png"));
        // Without this, two unreadable files could compare equal and pass.
        ASSERT_FALSE(expected.empty()) << name;
        // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of two whole files.
        EXPECT_TRUE(readAll(folder() / (name + ".software.png")) == expected) << name << " on the software stage";
    }
}

TEST(ReplayScene, CapturesReplayAsBeforeOnAnyNumberOfThreads)
{
    for (const Scene& scene : scenes()) {
        const std::vector<std::string> arguments = saveScene(scene);
        // The helper chooses the output path and gets the full command line back; the picture is
        // also held to the scene's recorded hash, so a change that affects each thread count alike
        // is still noticed.
        d3d9sw::scenetest::expectTheSamePictureOnAnyThreads(
            std::string("replay-") + scene.name, QUELT3D_REPLAY, [&](const std::filesystem::path& out) {
                std::vector<std::string> withOut = arguments;
                withOut.push_back(out.string());
                return withOut;
            },
            scene.hash);
    }
}

}
}

namespace replaytest {
namespace {

// A valid vertex program makes a position that is not a number where the attribute's u is 0 (1 / 0 - 1 / 0):
// the triangles with such a vertex are dropped, and the rest drawn as on their own, on one thread and on eight.
TEST(ReplayScene, AVertexProgramThatMakesNanPositionsDrawsItsFiniteTrianglesOnly)
{
    constexpr std::int32_t kLarge = 256;  // draws over 128 x 128 pixels are shared among threads
    const auto write = [](const char* name, bool withNan) {
        Mesh mesh(kLarge, kLarge);
        // The quad's u runs from 0.25 to 1 and is never 0, so its positions stay finite. It is 128
        // pixels wide and about 230 high, over the size at which threads share a draw.
        const std::size_t quad = mesh.quad({-0.9f, 0.9f, 0.5f, 1}, {0.1f, 0.9f, 0.5f, 1}, {-0.9f, -0.9f, 0.5f, 1},
                                           {0.1f, -0.9f, 0.5f, 1}, {0.25f, 0.5f, 0, 1}, {1, 0.5f, 0, 1},
                                           {0.25f, 1, 0, 1}, {1, 1, 0, 1});
        const std::size_t triangle = mesh.indices.size();
        // One vertex with u = 0 is enough to spoil the triangle; the other two, at 0.7, stay
        // finite.
        mesh.indices.insert(mesh.indices.end(), {mesh.vertex({0.2f, 0.8f, 0.5f, 1}, {0, 0.3f, 0, 1}),
                                                 mesh.vertex({0.9f, 0.6f, 0.5f, 1}, {0.7f, 0.3f, 0, 1}),
                                                 mesh.vertex({0.5f, -0.8f, 0.5f, 1}, {0.7f, 0.9f, 0, 1})});
        ReplayScene s(name, kLarge, kLarge, false);
        // For u = 0.25 this is 4 - 4 = 0 and the position is unchanged; for u = 0 infinity minus
        // infinity is not a number, and it is added to the whole position. It must be set before
        // colourProgram(), which builds the program from the current text.
        s.vertexProgram("rcp vt2.x, va1.x\nsub vt2.x, vt2.x, vt2.x\nadd op, va0, vt2.x\nmov v0, va1\n");
        // Both captures upload the same mesh, triangle included, and differ in the last draw
        // alone.
        s.clear({0, 0, 0, 1}).colourProgram(1).mesh(mesh, 1, 1).draw(1, mesh, quad, 2);
        if (withNan)
            s.draw(1, mesh, triangle, 1);
        s.save();
        return s.commands();
    };
    const auto replay = [](const char* name, std::uint64_t commands, const char* threads) {
        const std::string out = std::string(name) + "." + threads + ".png";
        // The replay inherits the environment, so the thread count is set just for this run and
        // removed again, leaving later tests unaffected.
        setenv("D3D9SW_THREADS", threads, 1);
        const DumpOutcome outcome = runProgram(QUELT3D_REPLAY, {(folder() / (std::string(name) + ".kvl")).string(),
                                                                std::to_string(commands), (folder() / out).string()});
        unsetenv("D3D9SW_THREADS");
        EXPECT_EQ(outcome.status, 0) << name << " on " << threads << " threads: " << outcome.out << outcome.err;
        return readAll(folder() / out);
    };
    // The captures differ in length by one command, so each is replayed to its own count.
    const std::uint64_t finite = write("finiteonly", false), withNan = write("withnan", true);
    // The expected picture comes from the scene without the triangle, on one thread.
    const std::vector<std::uint8_t> expected = replay("finiteonly", finite, "1");
    ASSERT_FALSE(expected.empty());
    // Several runs give an ordering among threads that varies more chances to show in the bytes.
    for (int run = 0; run < 3; ++run)
        for (const char* threads : {"1", "8"})
            EXPECT_TRUE(replay("withnan", withNan, threads) == expected) << threads << " threads, run " << run;
}

}
}
