// The software render stage and its kit on the software device: driver texts, vertex declarations and streams,
// sampler setups, index buffers, texture readiness and program uploads, checked against the device's call log.
#include "quelt3d/context3d/KitSetup.h"
#include "quelt3d/context3d/RenderStageSwift.h"
#include "quelt3d/context3d/ResourcesSwift.h"
#include "quelt3d/context3d/tests/support/StageD3D9Fixture.h"

#include "quelt3d/ReplayContext.h"
#include "quelt3d/commands/tests/support/ReplayCommands.h"
#include "quelt3d/shaders/VuldError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelt3d::Context3D::testing {
namespace {

// RenderStageSwift runs on the software device, and most tests trigger one stage operation and
// then read the device's call log to see what it led to. Others call KitElementType and KitSampler
// directly, or inspect a resource's state. The fixture's helpers build stages, programs and filled
// vertex buffers. The test hooks are shared by the whole process: they must be set before a device
// is created, and the destructor resets them so that later tests start without them. The last test
// sets its own hooks and goes through a ReplayContext in place of the fixture's stage.
struct SwiftFixture : ::testing::Test {
    ~SwiftFixture() override { d3d9sw::resetTestHooks(); }

    void makeStage(d3d9sw::TestHooks hooks = {})
    {
        hooks.logCalls = true;
        d3d9sw::setTestHooks(hooks);
        stage = std::make_unique<RenderStageSwift>(1);
        // The result is kept, not asserted, because some tests want the device to be refused.
        initialized = stage->initialize();
    }

    // Assembles both texts and uploads them. A failed upload is recorded as a test failure, but
    // the program is still returned.
    Owned<Program> program(const std::string& vertex, const std::string& fragment)
    {
        Owned<Program> made(stage->createProgram());
        const auto v = shaders::testing::assembled(vertex, shaders::vertexProgram);
        const auto f = shaders::testing::assembled(fragment, shaders::fragmentProgram);
        EXPECT_TRUE(made->upload(v.data(), std::int32_t(v.size()), f.data(), std::int32_t(f.size())));
        return made;
    }

    Owned<VertexBuffer> buffer(std::int32_t vertices, std::int32_t words)
    {
        Owned<VertexBuffer> made(stage->createVertexBuffer(vertices, words));
        // Every word is 0.25. The tests that use these buffers look at calls, not at pixels.
        const std::vector<float> zeros(std::size_t(vertices * words), 0.25f);
        EXPECT_TRUE(made->upload(reinterpret_cast<const std::uint8_t*>(zeros.data()), 0, vertices));
        return made;
    }

    std::unique_ptr<RenderStageSwift> stage;
    bool initialized = false;
};

using RenderStageSwiftTest = SwiftFixture;

TEST_F(RenderStageSwiftTest, TellsWhyItDrawsInSoftware)
{
    // Reason 4 and the unlisted 0 give the same text, so a number without a text of its own reads
    // as unavailable.
    const std::pair<int, const char*> cases[] = {{1, "Software Hw_disabled=explicit"},
        {2, "Software Hw_disabled=userDisabled"}, {3, "Software Hw_disabled=oldDriver"},
        {5, "Software Hw_disabled=domainMemory"}, {4, "Software Hw_disabled=unavailable"},
        {0, "Software Hw_disabled=unavailable"}};
    for (const auto& [reason, text] : cases) {
        std::string described;
        // The stage is not initialized first: the text depends only on the reason given to the
        // constructor.
        RenderStageSwift(reason).describe(described);
        EXPECT_EQ(described, text) << reason;
    }
}

// The stage's element type of each buffer format, and the declaration type the kit makes of it.
TEST_F(RenderStageSwiftTest, DeclaresEachFormatAsItsElementType)
{
    makeStage();
    ASSERT_TRUE(initialized);
    struct Case {
        std::int32_t format;
        APEX::ElementType type;
        D3DDECLTYPE device;
    };
    // Format 7 is not one of the known formats and falls back to a single float.
    const Case cases[] = {{16, APEX::ElementType::float1, D3DDECLTYPE_FLOAT1},
        {32, APEX::ElementType::float2, D3DDECLTYPE_FLOAT2}, {48, APEX::ElementType::float3, D3DDECLTYPE_FLOAT3},
        {64, APEX::ElementType::float4, D3DDECLTYPE_FLOAT4}, {65, APEX::ElementType::bytes4, D3DDECLTYPE_UBYTE4N},
        {7, APEX::ElementType::float1, D3DDECLTYPE_FLOAT1}};
    for (const Case& c : cases) {
        EXPECT_EQ(int(KitElementType(c.format)), int(c.type)) << c.format;
        // Stream 2, byte offset 12 and usage index 5 all differ, so fields swapped on the way to
        // the device would show below.
        const APEX::Element element{2, 12, KitElementType(c.format), 5};
        const std::unique_ptr<sw::VertexDeclaration> declaration = stage->swiftDevice()->createDeclaration(&element, 1);
        ASSERT_NE(declaration, nullptr) << c.format;
        D3DVERTEXELEMENT9 elements[2]{};
        UINT count = 2;
        ASSERT_TRUE(SUCCEEDED(declaration->object()->GetDeclaration(elements, &count)));
        // One element and the end marker that closes a Direct3D 9 declaration.
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(elements[0].Type, c.device) << c.format;
        EXPECT_EQ(elements[0].Stream, 2);
        EXPECT_EQ(elements[0].Offset, 12);
        EXPECT_EQ(elements[0].UsageIndex, 5);
    }
}

// Two slots of one buffer read one stream; the buffer with fewer vertices bounds the draw.
TEST_F(RenderStageSwiftTest, DrawsFromOneStreamPerBuffer)
{
    makeStage();
    ASSERT_TRUE(stage->configureBackBuffer(32, 32, 0, false, 1.0f));
    const Owned<Program> triangle = program("add vt0, va0, va1\nadd op, vt0, va2", "mov oc, fc0");
    // 9 vertices of 8 words and 5 vertices of 4 words: the sizes differ so that the draw call
    // shows which one was used.
    const Owned<VertexBuffer> wide = buffer(9, 8), narrow = buffer(5, 4);
    const Owned<IndexBuffer> indices(stage->createIndexBuffer(3));
    const std::uint16_t corners[3] = {0, 1, 2};
    ASSERT_TRUE(indices->upload16(corners, 0, 3));
    stage->setProgram(triangle.get());
    stage->setVertexBufferAt(0, wide.get(), 0, 64, OnError::raise);
    stage->setVertexBufferAt(1, narrow.get(), 0, 48, OnError::raise);
    // The second four words of wide, so slots 0 and 2 share a stream at different offsets.
    stage->setVertexBufferAt(2, wide.get(), 4, 64, OnError::raise);
    ASSERT_TRUE(stage->clear(0, 0, 0, 1, 1, 0, 7));
    d3d9sw::takeCallLog();
    ASSERT_TRUE(stage->drawTriangles(indices.get(), 0, 1));
    const std::vector<std::string> log = d3d9sw::takeCallLog();
    // Three slots but two buffers, so two streams.
    EXPECT_EQ(StageD3D9Fixture::countCalls(log, "SetStreamSource("), 2u);
    EXPECT_EQ(StageD3D9Fixture::countCalls(log, "SetStreamSource(0, "), 1u);
    EXPECT_EQ(StageD3D9Fixture::countCalls(log, "SetStreamSource(1, "), 1u);
    // The vertex count is 5, the smaller of 9 and 5, although the indices go no further than 2.
    EXPECT_EQ(StageD3D9Fixture::countCalls(log, "DrawIndexedPrimitive(4, 0, 0, 5, 0, 1)"), 1u);
}

TEST_F(RenderStageSwiftTest, SamplesOnlyATextureOfTheOperandsDimension)
{
    makeStage();
    const Owned<Texture> flat(stage->createTexture(8, 8, 1, false, 0));
    const Owned<CubeTexture> cube(stage->createCubeTexture(8, 1, false, 0));
    // The texture's own bias is added to the operand's: 0.25 + 12 / 8 = 1.75 and 0.25 - 4 / 8 =
    // -0.25. The cube keeps 0.
    static_cast<TextureSwift&>(*flat).setLodBias(0.25f);
    // Sampler operands: register type in byte 4, dimension in the high nibble of byte 5, wrap in the high nibble
    // of byte 6, mip filter and filter in byte 7, the bias in eighths in byte 2.
    const auto word = [](int type, int dimension, int wrap, int mip, int filter, std::int8_t bias) {
        // The bias passes through an unsigned byte first. Widened directly, -4 would set all the
        // bits above it and overwrite type, dimension and filters; this way it is just 0xFC.
        return std::uint64_t(type) << 32 | std::uint64_t(dimension) << 44 | std::uint64_t(wrap) << 52
            | std::uint64_t(mip) << 56 | std::uint64_t(filter) << 60 | std::uint64_t(std::uint8_t(bias)) << 16;
    };
    struct Case {
        const char* what;
        const BaseTexture* texture;
        std::uint64_t word;
        bool bound;
        APEX::Filter filter;
        APEX::MipFilter mip;
        APEX::Wrap wrap;
        float bias;
    };
    // The operand's dimension must match the kind of texture and its type must be 5; otherwise
    // there is no sampler, and the empty values in those rows are not looked at.
    const Case cases[] = {
        {"2D, linear, mip linear, repeat, bias 12/8", flat.get(), word(5, 0, 1, 2, 1, 12), true, APEX::Filter::linear,
            APEX::MipFilter::linear, APEX::Wrap::repeat, 1.75f},
        {"2D, nearest, mip nearest, clamp, bias -4/8", flat.get(), word(5, 0, 0, 1, 0, -4), true, APEX::Filter::point,
            APEX::MipFilter::point, APEX::Wrap::clamp, -0.25f},
        {"cube", cube.get(), word(5, 1, 0, 0, 1, 0), true, APEX::Filter::linear, APEX::MipFilter::none,
            APEX::Wrap::clamp, 0.0f},
        {"2D texture, cube operand", flat.get(), word(5, 1, 0, 0, 0, 0), false, {}, {}, {}, 0},
        {"cube texture, 2D operand", cube.get(), word(5, 0, 0, 0, 0, 0), false, {}, {}, {}, 0},
        {"not a sampler", flat.get(), word(4, 0, 0, 0, 0, 0), false, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        const std::optional<APEX::Sampler> sampler = KitSampler(*c.texture, c.word);
        ASSERT_EQ(sampler.has_value(), c.bound) << c.what;
        if (!sampler)
            continue;
        EXPECT_EQ(sampler->filter, c.filter) << c.what;
        EXPECT_EQ(sampler->mipFilter, c.mip) << c.what;
        EXPECT_EQ(sampler->wrap, c.wrap) << c.what;
        EXPECT_FLOAT_EQ(sampler->lodBias, c.bias) << c.what;
    }
}

TEST_F(RenderStageSwiftTest, MakesAnIndexBufferOnceUnlessItsIndicesWiden)
{
    makeStage();
    d3d9sw::takeCallLog();
    const Owned<IndexBuffer> indices(stage->createIndexBuffer(6));
    const std::uint16_t narrow[3] = {0, 1, 2};
    const std::uint32_t small[2] = {5, 1}, wide[3] = {3, 4, 70000};
    ASSERT_TRUE(indices->upload16(narrow, 0, 3));
    ASSERT_TRUE(indices->upload16(narrow, 3, 3));
    // These 32-bit indices are small enough for 16 bits, so the buffer made by the first upload is
    // kept.
    ASSERT_TRUE(indices->upload32(small, 0, 2));
    std::vector<std::string> log = d3d9sw::takeCallLog();
    // 6 indices of 2 bytes are 12 bytes; 101 is Direct3D's 16-bit index format and 102 its 32-bit
    // one.
    EXPECT_EQ(StageD3D9Fixture::countCalls(log, "CreateIndexBuffer(12, 0, 101, 1)"), 1u) << "6 indices of 16 bits";
    EXPECT_EQ(StageD3D9Fixture::countCalls(log, "CreateIndexBuffer("), 1u);
    // 70000 exceeds 65535. The whole buffer of 6 indices is made again at 24 bytes, not just the 3
    // uploaded ones.
    ASSERT_TRUE(indices->upload32(wide, 3, 3));
    log = d3d9sw::takeCallLog();
    EXPECT_EQ(StageD3D9Fixture::countCalls(log, "CreateIndexBuffer(24, 0, 102, 1)"), 1u) << "then of 32 bits";
    EXPECT_EQ(indices->largestIndex(), 70000u);
}

TEST_F(RenderStageSwiftTest, ATextureIsReadyWithSizeFormatAndAKitObject)
{
    makeStage();
    struct Case {
        std::int32_t width, height, format;
        bool ready;
    };
    // A zero width and the formats 0 and 16 still give a texture object, so a caller has to ask
    // isValid and not test for null.
    for (const Case& c : {Case{4, 4, 1, true}, Case{4, 2, 15, true}, Case{0, 4, 1, false}, Case{4, 4, 16, false},
             Case{4, 4, 0, false}}) {
        const Owned<Texture> texture(stage->createTexture(c.width, c.height, c.format, false, 0));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->isValid(), c.ready) << c.width << "x" << c.height << " format " << c.format;
    }
    d3d9sw::TestHooks refused;
    refused.failCreateDevice = true;
    makeStage(refused);  // no device: no kit objects
    EXPECT_FALSE(initialized);
    const Owned<Texture> texture(stage->createTexture(4, 4, 1, false, 0));
    // Size and format are the same as in the first case, so the lack of a device alone makes it
    // invalid.
    EXPECT_FALSE(texture->isValid());
}

// A program upload that makes no shader raises 3613 in replay.
TEST_F(RenderStageSwiftTest, AProgramWithoutAShaderRaisesItsCode)
{
    // These hooks are set directly because the context makes its own stage; they must be in place
    // before it does.
    d3d9sw::TestHooks hooks;
    hooks.failCreateDevice = true;
    d3d9sw::setTestHooks(hooks);
    ReplayContext context(17, CompressedTextureFormat::none, RenderStageKind::software);
    commands::testing::Recording recording;
    // The created program gets id 1, which the upload then names. Creating it goes through without
    // a device, and the upload is the command that fails.
    recording.add<commands::Cmd_Context3D_createProgram>([](auto& c) { c.resultId = 1; })
        .add<commands::Cmd_Program3D_upload>(
            [](auto& c) { commands::testing::fillProgram(c, 1, "mov op, va0", "mov oc, fc0"); });
    EXPECT_EQ(recording.replayInto(context), std::make_pair(int(shaders::vuldErrors::translationFailed), std::size_t(1)));
    // Pins the number itself, as the comparison above would still hold if the constant were
    // changed.
    EXPECT_EQ(shaders::vuldErrors::translationFailed, 3613);
}

}
}
