// The Direct3D 9 resources on the software device: buffer and texture uploads within their bounds, indices
// that outgrow 16 bits, and program uploads with the code of their first failure.
#include "quelt3d/context3d/BuffersD3D9.h"
#include "quelt3d/context3d/TexturesD3D9.h"
#include "quelt3d/context3d/tests/support/StageD3D9Fixture.h"
#include "quelt3d/shaders/VuldError.h"

namespace quelt3d::Context3D::testing {
namespace {

using ResourcesD3D9Test = StageD3D9Fixture;

// Resources are made through the fixture's stage, given uploads, and judged by the returned
// values, by the state they report or by what the device buffer holds. Each test must call
// makeStage() before it touches the stage. This helper reads a whole index buffer back and widens
// 16-bit entries, so a test can compare contents without caring which width the buffer uses at
// that moment.
std::vector<std::uint32_t> storedIndices(IndexBufferD3D9& buffer)
{
    IDirect3DIndexBuffer9* device = buffer.deviceBuffer();
    void* bits = nullptr;
    // Offset 0 with size 0 locks the entire buffer.
    EXPECT_TRUE(SUCCEEDED(device->Lock(0, 0, &bits, D3DLOCK_READONLY)));
    std::vector<std::uint32_t> values(std::size_t(buffer.indexCount()));
    // The width has to be asked for: reading four 16-bit indices as 32-bit ones would merge
    // neighbours and run 8 bytes past the data.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = buffer.holds32BitIndices() ? static_cast<const std::uint32_t*>(bits)[i]
                                               : static_cast<const std::uint16_t*>(bits)[i];
    device->Unlock();
    return values;
}

TEST_F(ResourcesD3D9Test, IndicesAbove16BitsMoveTheBufferTo32BitsKeepingWhatItHeld)
{
    makeStage();
    Owned<IndexBuffer> buffer(stage->createIndexBuffer(4));
    // The stage hands out the base type, while the index width, the range and the device buffer
    // are reached through the Direct3D 9 class.
    auto& stored = static_cast<IndexBufferD3D9&>(*buffer);
    const std::uint16_t narrow[4] = {5, 6, 7, 8};
    ASSERT_TRUE(stored.upload16(narrow, 0, 4));
    // 65535 is the largest value 16 bits can hold, so the move to 32 bits depends on the values
    // and not on which upload method is called.
    const std::uint32_t small[1] = {65535};
    ASSERT_TRUE(stored.upload32(small, 3, 1));
    EXPECT_FALSE(stored.holds32BitIndices());
    const std::uint32_t wide[2] = {70000, 1};
    ASSERT_TRUE(stored.upload32(wide, 1, 2));
    EXPECT_TRUE(stored.holds32BitIndices());
    D3DINDEXBUFFER_DESC desc{};
    // Direct3D 9 fixes an index buffer's format when it is created, so the move needs another
    // device buffer, and a pointer fetched before the upload must not be reused.
    stored.deviceBuffer()->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
    // Before the wide upload the buffer held 5, 6, 7, 65535. Writing 70000 and 1 from position 1
    // replaces the middle two, and the outer two must survive the change of width.
    EXPECT_EQ(storedIndices(stored), (std::vector<std::uint32_t>{5, 70000, 1, 65535}));
    EXPECT_EQ(stored.largestIndex(), 70000u);
    EXPECT_EQ(stored.smallestIndex(), 1u);
    const std::uint16_t whole[4] = {2, 3, 4, 9};  // a full upload forgets the range first
    ASSERT_TRUE(stored.upload16(whole, 0, 4));
    EXPECT_EQ(storedIndices(stored), (std::vector<std::uint32_t>{2, 3, 4, 9}));
    // Without forgetting the old range this would still be 70000, a value the buffer no longer
    // holds.
    EXPECT_EQ(stored.largestIndex(), 9u);
}

TEST_F(ResourcesD3D9Test, BufferUploadsOutsideTheBufferWriteNothing)
{
    makeStage();
    Owned<IndexBuffer> indexBuffer(stage->createIndexBuffer(4));
    Owned<VertexBuffer> vertexBuffer(stage->createVertexBuffer(4, 2));
    // Eight values fill the vertex buffer exactly: 4 vertices of two 32-bit values each.
    const std::uint32_t values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::uint16_t narrow[4] = {1, 2, 3, 4};
    struct Case {
        std::int32_t start;
        std::int32_t count;
        bool fits;
    };
    // Both buffers have 4 entries, so one table serves all three upload methods. An empty upload
    // at the very end, start 4 and count 0, is accepted. In the last case start + count does not
    // fit in 32 bits, so a plain sum would overflow.
    for (const Case& c : {Case{0, 4, true}, Case{3, 1, true}, Case{4, 0, true}, Case{3, 2, false},
             Case{-1, 1, false}, Case{0, -1, false}, Case{2147483647, 1, false}}) {
        EXPECT_EQ(indexBuffer->upload16(narrow, c.start, c.count), c.fits) << c.start << " " << c.count;
        EXPECT_EQ(indexBuffer->upload32(values, c.start, c.count), c.fits) << c.start << " " << c.count;
        EXPECT_EQ(vertexBuffer->upload(reinterpret_cast<const std::uint8_t*>(values), c.start, c.count), c.fits)
            << c.start << " " << c.count;
    }
    // The range fits in both calls, so the null source alone must cause the refusal.
    EXPECT_FALSE(indexBuffer->upload16(nullptr, 0, 1));
    EXPECT_FALSE(vertexBuffer->uploadDoubles(nullptr, 0, 1));
    EXPECT_EQ(stage->createIndexBuffer(-1), nullptr);
    EXPECT_EQ(stage->createVertexBuffer(4, -2), nullptr);
    // 2147483647 * 64 is 137438953408, which no longer fits in 32 bits, so the size has to be
    // worked out in a wider type to be seen as too large.
    Owned<VertexBuffer> huge(stage->createVertexBuffer(2147483647, 64));  // beyond the memory limit: not made
    EXPECT_EQ(huge, nullptr);
}

TEST_F(ResourcesD3D9Test, TextureUploadsNeedAnExistingLevelAndFaceAndAReachableFormat)
{
    makeStage();
    Owned<Texture> texture(stage->createTexture(8, 4, 1, false, 0));
    Owned<CubeTexture> cube(stage->createCubeTexture(4, 1, false, 0));
    Owned<RectangleTexture> rectangle(stage->createRectangleTexture(8, 4, 1, false));
    const std::vector<std::uint8_t> pixels(8 * 4 * 4, 0x40);
    struct Case {
        BaseTexture* texture;
        std::uint32_t level;
        std::uint32_t face;
        std::int32_t format;
        bool written;
    };
    // Every upload is 2 x 2 pixels, so a level must be at least that large: level 1 is 4 x 2 in
    // the texture and exactly 2 x 2 in the cube. Cube faces run from 0 to 5.
    const Case cases[] = {
        {texture.get(), 0, 0, 1, true},
        {texture.get(), 3, 0, 1, false},   // level 3 is 1 x 1: 2 x 2 pixels do not fit
        {texture.get(), 1, 0, 1, true},
        {texture.get(), 4, 0, 1, false},   // an 8 x 4 texture has levels 0 to 3
        {texture.get(), 0, 1, 1, false},   // one face
        {texture.get(), 0, 0, 5, false},   // float data cannot reach a BGRA texture
        {texture.get(), 0, 0, 9, true},    // 5-6-5 data is widened
        {cube.get(), 1, 5, 1, true},
        {cube.get(), 0, 6, 1, false},
        {rectangle.get(), 0, 0, 1, true},
        {rectangle.get(), 1, 0, 1, false},  // no mip chain
    };
    for (const Case& c : cases) {
        // The level and face are state kept on the texture and used by the following upload, so
        // they must be set first.
        c.texture->setUploadTarget(c.level, c.face);
        EXPECT_EQ(c.texture->upload(pixels.data(), 0, c.format, 2, 2, false), c.written)
            << c.texture->kind() << " level " << c.level << " face " << c.face << " format " << c.format;
    }
    // The uploads above add up on the same texture: levels 0 and 1 were written. That is enough
    // when no mip chain is asked for, but not when one is.
    EXPECT_FALSE(texture->isComplete(true));  // levels 2 and 3 are missing
    EXPECT_TRUE(texture->isComplete(false));
}

TEST_F(ResourcesD3D9Test, HostileSizesMakeNothingTheDeviceCannotHold)
{
    makeStage();
    const std::vector<std::uint8_t> pixels(64, 0x40);
    struct Case {
        std::int32_t width;
        std::int32_t height;
    };
    EXPECT_EQ(stage->createTexture(-5, 4, 1, false, 0), nullptr);  // negative sizes make nothing
    EXPECT_EQ(stage->createRectangleTexture(4, -5, 1, false), nullptr);
    EXPECT_EQ(stage->createCubeTexture(-1, 1, false, 0), nullptr);
    // The cube takes only the width, so the three cases give it sides of 100000, 0 and 8193.
    for (const Case& c : {Case{100000, 1}, Case{0, 5}, Case{8193, 8193}}) {
        Owned<Texture> texture(stage->createTexture(c.width, c.height, 1, true, 0));
        Owned<RectangleTexture> rectangle(stage->createRectangleTexture(c.width, c.height, 1, false));
        Owned<CubeTexture> cube(stage->createCubeTexture(c.width, 1, false, 0));
        // The casts give the braced list a single element type, which cannot be deduced from three
        // different pointer types.
        for (BaseTexture* made : {static_cast<BaseTexture*>(texture.get()), static_cast<BaseTexture*>(rectangle.get()),
                 static_cast<BaseTexture*>(cube.get())}) {
            // Creation may either refuse the size or return an object. If there is an object, it
            // must be unusable both for uploads and as a render target.
            if (!made)
                continue;
            made->setUploadTarget(0, 0);
            EXPECT_FALSE(made->upload(pixels.data(), 0, 1, 2, 2, false)) << c.width << " x " << c.height;
            // The clear runs only if the target was accepted, so a failure at either step
            // satisfies the check.
            EXPECT_FALSE(stage->setRenderToTexture(made, false, 0, 0, 0) && stage->clear(0, 0, 0, 1, 1, 0, 1));
            // The target is unset before the textures go out of scope at the end of the iteration,
            // so the stage is not left pointing at one of them.
            stage->setRenderToTexture(nullptr, false, 0, 0, 0);
        }
    }
    for (const std::int32_t side : {31, 8193, -1})
        EXPECT_FALSE(stage->configureBackBuffer(side, 64, 0, false, 1.0f)) << side;
    // 32 is accepted where 31 was not, and the stage still works after the refused configurations.
    EXPECT_TRUE(stage->configureBackBuffer(32, 64, 0, false, 1.0f));
}

TEST_F(ResourcesD3D9Test, ProgramUploadsReportTheirFirstFailure)
{
    makeStage();
    struct Case {
        const char* vertex;
        const char* fragment;
        int code;
    };
    const Case cases[] = {
        {"mov op, va0\nmov v0, va1", "mov oc, v0", 0},
        {"mov op, va0", "mov oc, v0", 3632},           // the fragment program reads a varying never written
        {"mov op, va0\nmov v0, va1", "mov oc.xy, v0", 3701},   // the colour output masked
    };
    // Each case gets a new program, so a code left by an earlier failure cannot be mistaken for
    // this one's.
    for (const Case& c : cases) {
        Owned<Program> made(stage->createProgram());
        const auto v = shaders::testing::assembled(c.vertex, shaders::vertexProgram);
        const auto f = shaders::testing::assembled(c.fragment, shaders::fragmentProgram);
        auto& program = static_cast<ProgramD3D9&>(*made);
        EXPECT_EQ(program.upload(v.data(), std::int32_t(v.size()), f.data(), std::int32_t(f.size())), c.code == 0)
            << c.fragment;
        EXPECT_EQ(program.failureCode(), c.code) << c.fragment;
        // A shader exists only after a successful upload; a failed one leaves just its code.
        EXPECT_EQ(program.shader() != nullptr, c.code == 0) << c.fragment;
    }
    Owned<Program> truncated(stage->createProgram());
    const auto v = shaders::testing::assembled("mov op, va0", shaders::vertexProgram);
    // The vertex program is cut to 3 bytes and the fragment program is null with a negative
    // length. Only a nonzero code is required, not a particular one.
    EXPECT_FALSE(truncated->upload(v.data(), 3, nullptr, -5));
    EXPECT_NE(static_cast<ProgramD3D9&>(*truncated).failureCode(), 0);
}

}
}
