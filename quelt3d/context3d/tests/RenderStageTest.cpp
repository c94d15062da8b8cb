// The render stage over a recording back end: back buffer, limits, state changes and draw validation.
#include "quelt3d/context3d/RenderStage.h"
#include "quelt3d/context3d/RenderStageErrors.h"
#include "quelt3d/context3d/tests/support/RecordingRenderStage.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quelt3d::Context3D {
namespace {

using testing::RecordingRenderStage;
using testing::RecordingTexture;

// Without this declaration a cube texture on sampler 0 is refused for its dimension, so the wrap
// rule for cube samplers could not be reached.
constexpr std::uint64_t cubeDeclaration = std::uint64_t{0x10} << samplerWord::declarationShift;

// The reference a test keeps of a resource it created.
template <class R>
ResourceRef<R> adopt(R* created)
{
    // The handle takes its own reference before the creation reference is released, so the count
    // does not touch zero in between and ends at one, held by the returned handle. A null creation
    // result gives an empty handle and skips the release.
    ResourceRef<R> kept(created);
    if (created)
        created->release();
    return kept;
}

// A draw that passes every check: a cleared 64 x 64 back buffer, one texture on sampler 0 and one
// stream of FLOAT_3 in 4-word vertices, three indices.
struct DrawSetup {
    // The calls build on one another: the back buffer must exist before it can be cleared, and the
    // program's flags are filled in before setProgram hands it to the stage. Cases then undo
    // single parts of this state.
    DrawSetup()
    {
        stage.configureBackBuffer(64, 64, 0, false, 1);
        // Mask 7 clears colour, depth and stencil together, so no later case fails for a missing
        // clear unless it asks for one.
        stage.clear(0, 0, 0, 1, 1, 0, 7);
        program = adopt(stage.createProgram());
        // The program is described by setting its fields directly; no shader code is uploaded. A
        // case can therefore make it read a stream or declare a sampler with one assignment.
        program->vertex.streamRead[0] = true;
        program->fragment.samplerDeclared[0] = true;
        texture = adopt(stage.createTexture(4, 4, 1, false, 0));
        stage.setTextureAt(0, texture.get(), OnError::raise);
        stage.setProgram(program.get());
        indices = adopt(stage.createIndexBuffer(3));
        const std::uint16_t values[] = {0, 1, 2};
        indices->upload16(values, 0, 3);
        vertices = adopt(stage.createVertexBuffer(3, 4));
        // FLOAT_3 at offset 0 takes words 0 to 2 of the 4-word vertex. Offset 1 would still fit,
        // while offset 2 would need word 4 and go past the end.
        stage.setVertexBufferAt(0, vertices.get(), 0, 48, OnError::raise);
    }

    // Holds a case's extra resource until the setup is destroyed and returns the pointer with its
    // own type, so creation can be nested inside the call that binds it.
    template <class R>
    R* keep(R* created)
    {
        kept.push_back(adopt<Resource>(created));
        return created;
    }
    // Setting the program again matters: the stage works out its sampler words from the
    // declarations at that point. Any setSamplerStateAt meant to win over a word without the
    // override flag has to come after this call.
    void declare(int sampler, std::uint64_t word = 0)
    {
        program->fragment.samplerDeclared[sampler] = true;
        program->fragment.samplerWord[sampler] = word;
        stage.setProgram(program.get());
    }
    // A present makes the stage forget that its target was cleared, so the next draw is refused
    // until a new clear. The started result is of no interest here.
    void forgetClears()
    {
        bool started = false;
        stage.present(false, OnError::raise, started);
    }
    // Reads the index buffer, first index and count from the fields at the time of the call, which
    // lets a case alter the draw by assigning to them beforehand.
    bool draw() { return stage.drawTriangles(indices.get(), firstIndex, triangles); }

    // Declared first and so destroyed last: the handles below let go of their resources while the
    // stage still exists.
    RecordingRenderStage stage;
    ResourceRef<Program> program;
    ResourceRef<Texture> texture;
    ResourceRef<IndexBuffer> indices;
    ResourceRef<VertexBuffer> vertices;
    std::vector<ResourceRef<Resource>> kept;
    std::int32_t firstIndex = 0;
    std::int32_t triangles = 1;
};

// One change applied to a fresh valid setup, with the code that the draw must then report. With
// clearInstead the checked call is a clear with mask 0, which needs neither a program nor an
// earlier clear.
struct ValidationCase {
    const char* what;
    std::function<void(DrawSetup&)> change;
    int code;  // 0: the draw passes
    bool clearInstead = false;
};

// Where a change breaks two rules, the expected code fixes which one is looked at first: with
// clears forgotten and no program, the missing clear is reported. Reordering the checks in the
// stage can therefore fail a row even though the draw is still refused.
TEST(RenderStageValidation, EachCheckReportsItsCodeInRuleOrder)
{
    const std::vector<ValidationCase> cases = {
        {"the minimal draw", [](DrawSetup&) {}, 0},
        {"an unconfigured back buffer", [](DrawSetup& s) { s.stage.configureBackBuffer(31, 600, 0, false, 1); },
            errors::backBufferNotConfigured},
        {"a compressed render target",
            [](DrawSetup& s) { s.stage.setRenderToTexture(s.keep(s.stage.createTexture(4, 4, 6, true, 0)), false, 0, 0, 0); },
            errors::renderTargetNotRenderable},
        {"an uncleared back buffer before a missing program",
            [](DrawSetup& s) { s.forgetClears(), s.stage.setProgram(nullptr); }, errors::targetNotCleared},
        {"a clear passes with nothing else set",
            [](DrawSetup& s) { s.forgetClears(), s.stage.setProgram(nullptr); }, 0, true},
        {"a depth and stencil back buffer cleared only in colour",
            [](DrawSetup& s) {
                // Reconfiguring with depth and stencil gives a new buffer for which the setup's
                // clear with mask 7 no longer counts. The following clear has mask 1, colour
                // alone, so depth and stencil stay uncleared and the draw is refused.
                s.stage.configureBackBuffer(64, 64, 0, true, 1);
                s.stage.clear(0, 0, 0, 0, 0, 0, 1);
            },
            errors::targetNotCleared},
        {"no program", [](DrawSetup& s) { s.stage.setProgram(nullptr); }, errors::programMissing},
        {"an empty index buffer", [](DrawSetup& s) { s.indices = adopt(s.stage.createIndexBuffer(0)); },
            errors::indexBufferMissing},
        {"a negative first index", [](DrawSetup& s) { s.firstIndex = -1; }, errors::drawTooLarge},
        {"a triangle count below -1", [](DrawSetup& s) { s.triangles = -2; }, errors::drawTooLarge},
        {"a first index beyond 24 bits", [](DrawSetup& s) { s.firstIndex = 16777216; }, errors::drawTooLarge},
        {"-1 triangles is all of them", [](DrawSetup& s) { s.triangles = -1; }, 0},
        {"triangles beyond the indices", [](DrawSetup& s) { s.firstIndex = 1; }, errors::drawBeyondIndexBuffer},
        {"a streaming render target",
            [](DrawSetup& s) { s.stage.setRenderToTexture(s.keep(s.stage.createTexture(4, 4, 1, true, 2)), false, 0, 0, 0); },
            errors::renderTargetStreaming},
        {"a render target that is also sampled",
            [](DrawSetup& s) { s.stage.setRenderToTexture(s.texture.get(), false, 0, 0, 0); },
            errors::renderTargetSampled},
        {"a texture without size",
            [](DrawSetup& s) { s.stage.setTextureAt(0, s.keep(s.stage.createTexture(0, 4, 1, false, 0)), OnError::raise); },
            errors::textureNotValid},
        {"a texture on an undeclared sampler",
            [](DrawSetup& s) { s.stage.setTextureAt(1, s.texture.get(), OnError::raise); }, errors::samplerNotDeclared},
        {"a declared sampler without texture",
            [](DrawSetup& s) { s.stage.setTextureAt(0, nullptr, OnError::raise); }, errors::samplerWithoutTexture},
        {"a cube texture on a 2D sampler",
            [](DrawSetup& s) { s.stage.setTextureAt(0, s.keep(s.stage.createCubeTexture(4, 1, false, 0)), OnError::raise); },
            errors::samplerDimensionMismatch},
        {"a cube sampler that repeats",
            [](DrawSetup& s) {
                // The declaration comes first so that the cube texture matches its sampler, and
                // the wrap mode last, because declaring again would replace it. With the dimension
                // settled, wrap 1 is what remains to be refused.
                s.declare(0, cubeDeclaration);
                s.stage.setTextureAt(0, s.keep(s.stage.createCubeTexture(4, 1, false, 0)), OnError::raise);
                s.stage.setSamplerStateAt(0, 1, 0, 0, OnError::raise);
            },
            errors::samplerWrapNotClamp},
        {"a mipmapped rectangle sampler",
            [](DrawSetup& s) {
                // The declaration word stays 0 here. The expected code shows that a rectangle
                // texture gets past the dimension check with it and is refused for the mip filter,
                // the last number in the next call.
                s.stage.setTextureAt(0, s.keep(s.stage.createRectangleTexture(4, 4, 1, false)), OnError::raise);
                s.stage.setSamplerStateAt(0, 0, 0, 1, OnError::raise);
            },
            errors::rectangleSamplerMipmapped},
        {"a compressed texture read as rgba",
            [](DrawSetup& s) { s.stage.setTextureAt(0, s.keep(s.stage.createTexture(4, 4, 6, false, 0)), OnError::raise); },
            errors::samplerReadModeMismatch},
        {"the same without its own code",
            [](DrawSetup& s) {
                // Check flag 3 decides whether a read mode mismatch has its own code. Turned off,
                // the same compressed texture is still refused, but under the general sampler
                // code.
                s.stage.setCheckFlag(3, false);
                s.stage.setTextureAt(0, s.keep(s.stage.createTexture(4, 4, 6, false, 0)), OnError::raise);
            },
            errors::samplerMismatch},
        {"a streaming texture without its base level, sampled without mipmaps",
            [](DrawSetup& s) {
                // The cast gives access to setLowestUploadedLevel, which belongs to the recording
                // texture; keep passes that type through.
                auto* streaming = s.keep(static_cast<RecordingTexture*>(s.stage.createTexture(4, 4, 1, false, 3)));
                // Level 1 as the lowest uploaded level means level 0 has not arrived. The
                // sampler's mip filter is still 0, so sampling needs exactly that level.
                streaming->setLowestUploadedLevel(1);
                s.stage.setTextureAt(0, streaming, OnError::raise);
            },
            errors::streamingBaseLevelMissing},
        {"one texture on two samplers set apart",
            [](DrawSetup& s) {
                // Sampler 1 must be declared, or the texture on it would be refused as undeclared
                // before the two samplers are compared. The filter is then set to 1 on sampler 1
                // while sampler 0 keeps 0.
                s.declare(1);
                s.stage.setTextureAt(1, s.texture.get(), OnError::raise);
                s.stage.setSamplerStateAt(1, 0, 1, 0, OnError::raise);
            },
            errors::samplerSettingsDiffer},
        {"a stream the program reads without buffer",
            [](DrawSetup& s) { s.program->vertex.streamRead[1] = true; }, errors::streamMissing},
        {"a buffer the program does not read",
            [](DrawSetup& s) { s.stage.setVertexBufferAt(1, s.vertices.get(), 0, 48, OnError::raise); },
            errors::streamNotRead},
        {"a vertex buffer without vertices",
            [](DrawSetup& s) {
                // The buffer has the usual 4 words per vertex but no vertices, so the element fits
                // the vertex and the empty buffer itself is what gets refused.
                s.stage.setVertexBufferAt(0, s.keep(s.stage.createVertexBuffer(0, 4)), 0, 48, OnError::raise);
            },
            errors::vertexBufferNotValid},
        {"an index as large as the vertex count",
            [](DrawSetup& s) {
                // Overwrites the first index, turning 0, 1, 2 into 3, 1, 2. Index 3 needs four
                // vertices and the buffer has three, with 2 the highest valid index.
                const std::uint32_t large[] = {3};
                s.indices->upload32(large, 0, 1);
            },
            errors::vertexBufferTooShort},
        {"an element beyond the vertex",
            [](DrawSetup& s) { s.stage.setVertexBufferAt(0, s.vertices.get(), 2, 48, OnError::raise); },
            errors::streamBeyondVertex},
        {"a negative offset", [](DrawSetup& s) { s.stage.setVertexBufferAt(0, s.vertices.get(), -1, 16, OnError::raise); },
            errors::streamBeyondVertex},
        {"a scissor beside the target", [](DrawSetup& s) { s.stage.setScissorRectangle(64, 0, 10, 10); },
            errors::scissorOutsideTarget},
        {"a scissor overlapping the target", [](DrawSetup& s) { s.stage.setScissorRectangle(-5, 60, 10, 10); }, 0},
    };
    for (const ValidationCase& each : cases) {
        SCOPED_TRACE(each.what);
        // A new setup for each case keeps one change from leaking into the next, including the
        // clears and the check flags.
        DrawSetup setup;
        each.change(setup);
        int raised = 0;
        try {
            // A failing check throws its code as an int before the expectation is evaluated, so
            // for those rows the code comparison below does the judging. For passing rows the call
            // must also return true.
            EXPECT_TRUE(each.clearInstead ? setup.stage.clear(0, 0, 0, 0, 0, 0, 0) : setup.draw());
        } catch (int code) {
            raised = code;
        }
        EXPECT_EQ(raised, each.code);
        // The refused draw is repeated with the other error mode: the state is still wrong, so the
        // same failure must now come back as false instead of an exception.
        setup.stage.onError = OnError::returnFalse;
        if (each.code) {
            EXPECT_FALSE(setup.draw());
        }
    }
}

TEST(RenderStage, BackBufferSizesAndAntiAliasing)
{
    struct Case {
        std::int32_t width, height, antiAlias;
        bool accepted;
    };
    // The pairs sit on either side of the limits: 31 is refused and 32 accepted, 2048 accepted and
    // 2049 refused, anti-aliasing 8 accepted and 9 refused. Negative values are refused too.
    const Case cases[] = {{31, 600, 0, false}, {32, 32, 0, true}, {2048, 2048, 0, true}, {2049, 600, 0, false},
        {800, 600, 8, true}, {800, 600, 9, false}, {800, 600, -1, false}, {600, -32, 0, false}};
    for (const Case& each : cases) {
        RecordingRenderStage stage;
        EXPECT_EQ(stage.configureBackBuffer(each.width, each.height, each.antiAlias, true, 1), each.accepted)
            << each.width << "x" << each.height << " AA " << each.antiAlias;
        // A refused configuration must leave nothing behind, so on a new stage both the back
        // buffer and the current target keep width 0.
        EXPECT_EQ(stage.state().backBuffer.width, each.accepted ? each.width : 0);
        EXPECT_EQ(stage.state().target.width, each.accepted ? each.width : 0);
    }
    RecordingRenderStage large(2);
    EXPECT_EQ(large.maxTextureSize(), 4096);
    EXPECT_EQ(RecordingRenderStage().maxTextureSize(), 2048);
}

TEST(RenderStage, IndicesAndRegistersFromAnyPeerAreCheckedAsUnsignedAndIn64Bits)
{
    RecordingRenderStage stage;
    // Nine registers of four floats, 144 bytes, which covers the largest size a row passes, 120 +
    // 9. The doubles hold two registers of 32 bytes, 64 in all.
    const float floats[4 * 9] = {};
    const double doubles[4 * 2] = {};
    struct Case {
        const char* what;
        std::function<bool(OnError)> call;
        bool accepted;
    };
    // A range passes when first plus count stays within the register file: 120 + 8 = 128 for
    // vertex and 27 + 1 = 28 for fragment constants. Stream -1 arrives as 4294967295 and must be
    // refused as too large. First register 4294967295 plus 1 would wrap to 0 in 32 bits and look
    // valid, hence the 64-bit sum. Data must also be long enough: 31 bytes fall short of two float
    // registers, 48 of two double registers.
    const std::vector<Case> cases = {
        {"stream -1", [&](OnError e) { return stage.setVertexBufferAt(std::uint32_t(-1), nullptr, 0, 0, e); }, false},
        {"stream 7", [&](OnError e) { return stage.setVertexBufferAt(7, nullptr, 0, 0, e); }, true},
        {"sampler 8", [&](OnError e) { return stage.setTextureAt(8, nullptr, e); }, false},
        {"sampler state -1", [&](OnError e) { return stage.setSamplerStateAt(std::uint32_t(-1), 0, 0, 0, e); }, false},
        {"vertex 120 + 8", [&](OnError e) { return stage.setProgramConstantsFromVectors(0, floats, 120, 8, 128, e); }, true},
        {"vertex 120 + 9", [&](OnError e) { return stage.setProgramConstantsFromVectors(0, floats, 120, 9, 144, e); }, false},
        {"fragment 27 + 1", [&](OnError e) { return stage.setProgramConstantsFromVectors(1, floats, 27, 1, 16, e); }, true},
        {"fragment 27 + 2", [&](OnError e) { return stage.setProgramConstantsFromVectors(1, floats, 27, 2, 32, e); }, false},
        {"a negative count", [&](OnError e) { return stage.setProgramConstantsFromVectors(0, floats, 4, -2, 0, e); }, false},
        {"a negative first", [&](OnError e) { return stage.setProgramConstantsFromVectors(0, floats, -1, 1, 16, e); }, false},
        {"data shorter than the registers",
            [&](OnError e) { return stage.setProgramConstantsFromVectors(0, floats, 0, 2, 31, e); }, false},
        {"doubles from register 4294967295",
            [&](OnError e) { return stage.setProgramConstantsFromDoubles(0, doubles, 4294967295, 1, 64, e); }, false},
        {"doubles short of 32 bytes each",
            [&](OnError e) { return stage.setProgramConstantsFromDoubles(0, doubles, 0, 2, 48, e); }, false},
        {"two doubles registers", [&](OnError e) { return stage.setProgramConstantsFromDoubles(1, doubles, 0, 2, 64, e); },
            true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // Each row runs in both error modes, so false and the raised code must agree on what is
        // accepted. One shared code covers streams, samplers, registers and short data.
        EXPECT_EQ(each.call(OnError::returnFalse), each.accepted);
        int raised = 0;
        try {
            each.call(OnError::raise);
        } catch (int code) {
            raised = code;
        }
        EXPECT_EQ(raised, each.accepted ? 0 : errors::argumentOutOfRange);
    }
    // An unknown program type and missing data are answered with false even in raise mode; an
    // exception here would end the test as a failure.
    EXPECT_FALSE(stage.setProgramConstantsFromVectors(2, floats, 0, 1, 16, OnError::raise));
    EXPECT_FALSE(stage.setProgramConstantsFromVectors(0, nullptr, 0, 1, 16, OnError::raise));
}

TEST(RenderStage, StencilReferenceFollowsCheckFlagFour)
{
    RecordingRenderStage stage;
    // With the flag in its starting state the reference loses its ninth bit, 0x1ff to 0xff, and
    // the read mask 0x0f leaves it alone. Once flag 4 is off, the same call stores 0x1ff & 0x0f =
    // 0x0f.
    stage.setStencilReferenceValue(0x1ff, 0x0f, 0xff);
    EXPECT_EQ(stage.state().stencilReference, 0xffu);
    stage.setCheckFlag(4, false);
    stage.setStencilReferenceValue(0x1ff, 0x0f, 0xff);
    EXPECT_EQ(stage.state().stencilReference, 0x0fu);
    EXPECT_EQ(stage.state().stencilReadMask, 0x0fu);
}

TEST(RenderStage, ResourceLimitsSerialsAndEstimates)
{
    RecordingRenderStage stage;
    std::vector<ResourceRef<Texture>> textures;
    // Fills the texture count to its limit while the vector keeps them alive. The next creation
    // returns null, without an exception.
    for (int i = 0; i < 4096; ++i)
        textures.push_back(adopt(stage.createTexture(1, 1, 1, false, 0)));
    EXPECT_EQ(stage.createTexture(1, 1, 1, false, 0), nullptr);
    EXPECT_EQ(stage.resourceCount(textureResource), 4096u);
    // Dropping the last handle destroys the texture, which must leave both the count and the
    // stage's list of resources.
    textures.pop_back();
    EXPECT_EQ(stage.resourceCount(textureResource), 4095u);
    EXPECT_EQ(stage.resources().size(), 4095u);
    textures.clear();
    EXPECT_EQ(stage.resourceMemory(textureResource), 0u);

    // One 256 x 256 estimate is 393216 bytes, that is 256 * 256 * 4 = 262144 and half as much
    // again; six of them give 2359296.
    EXPECT_EQ(6 * RenderStage::estimateTextureBytes(256, 256, 1, false), 2359296u);
    // Compressed sizes round up to whole blocks of four texels: 5 becomes two blocks each way, so
    // four blocks of 8 bytes, 32 in total.
    EXPECT_EQ(RenderStage::estimateTextureBytes(5, 5, 6, true), 4u * 8);
    // The base kind cannot be reserved even at zero bytes, and a program is refused at one byte
    // over 16 MiB.
    EXPECT_FALSE(stage.reserveResource(baseResource, 0));
    EXPECT_FALSE(stage.reserveResource(programResource, 16 * 1024 * 1024 + 1));

    // After the highest 32-bit value the serial continues at 1, so 0 is not handed out when it
    // wraps.
    stage.setNextSerial(0xfffffffe);
    EXPECT_EQ(stage.nextSerial(), 0xfffffffeu);
    EXPECT_EQ(stage.nextSerial(), 0xffffffffu);
    EXPECT_EQ(stage.nextSerial(), 1u);
}

TEST(RenderStage, PresentStartsAFrameOnlyAfterAColourClearAndEndsTheDrawCount)
{
    RecordingRenderStage stage;
    stage.configureBackBuffer(64, 64, 0, false, 1);
    bool started = false;
    stage.clear(0, 0, 0, 1, 1, 0, 1);
    stage.present(true, OnError::raise, started);
    EXPECT_TRUE(started);
    // Mask 7 contains the colour bit, yet this present reports no start: a colour clear alone does
    // not decide it. The result also shows that present writes false over the true left by the
    // call before.
    stage.clear(0, 0, 0, 1, 1, 0, 7);
    stage.present(true, OnError::raise, started);
    EXPECT_FALSE(started);
    // Nothing was cleared since the last present, and with true as first argument that raises. The
    // next line makes the call with false, which does not.
    EXPECT_THROW(stage.present(true, OnError::raise, started), int);
    stage.present(false, OnError::raise, started);
    // Mask 2 leaves colour out and starts no frame; the same steps with mask 1 below do.
    stage.clear(0, 0, 0, 1, 1, 0, 2);
    stage.present(false, OnError::raise, started);
    EXPECT_FALSE(started);
    stage.clear(0, 0, 0, 1, 1, 0, 1);
    stage.present(false, OnError::raise, started);
    EXPECT_TRUE(started);
    stage.present(false, OnError::returnFalse, started);
    EXPECT_EQ(stage.presents(), 5u);

    // Counts draws directly, without a valid draw state. The limit itself is still allowed, the
    // one after it is refused, and the next present starts the count again.
    for (std::uint32_t i = 0; i < RenderStage::drawCallLimit; ++i)
        ASSERT_TRUE(stage.countDrawCall());
    EXPECT_FALSE(stage.countDrawCall());
    stage.present(false, OnError::raise, started);
    EXPECT_TRUE(stage.countDrawCall());
}

TEST(RenderStage, RenderTargetsAndSamplerOverrides)
{
    DrawSetup setup;
    RenderStage& stage = setup.stage;
    auto target = adopt(stage.createTexture(16, 8, 1, true, 0));
    // Refused for its last argument, 1; the same texture is accepted below with 0 there. The
    // target then takes the texture's size, 16 x 8.
    EXPECT_FALSE(stage.setRenderToTexture(target.get(), false, 0, 0, 1));
    ASSERT_TRUE(stage.setRenderToTexture(target.get(), true, 0, 0, 0));
    EXPECT_EQ(stage.state().target.width, 16);
    EXPECT_EQ(stage.state().target.height, 8);
    // A texture belongs to the stage that created it, so one made by a second stage is refused as
    // a target. Passing null afterwards goes back to the 64 x 64 back buffer.
    RecordingRenderStage other;
    auto foreign = adopt(other.createTexture(4, 4, 1, true, 0));
    EXPECT_FALSE(stage.setRenderToTexture(foreign.get(), false, 0, 0, 0));
    ASSERT_TRUE(stage.setRenderToTexture(nullptr, false, 0, 0, 0));
    EXPECT_EQ(stage.state().target.width, 64);

    // A declaration with the override flag keeps the state's wrap, filter and mip filter.
    stage.setSamplerStateAt(2, 1, 1, 2, OnError::raise);
    setup.declare(2, samplerWord::overridableFlag | 0x1234);
    EXPECT_EQ(stage.state().samplerWords[2],
        samplerWord::overridableFlag | 0x1234 | (std::uint64_t{1} << samplerWord::wrapShift)
            | (std::uint64_t{1} << samplerWord::filterShift) | (std::uint64_t{2} << samplerWord::mipFilterShift));
    // Without the override flag the declared word is used as it is, and the wrap, filter and mip
    // filter set earlier drop out of it.
    setup.declare(2, 0x99);
    EXPECT_EQ(stage.state().samplerWords[2], 0x99u);
}

TEST(RenderStage, DestroyingTheStageDetachesTheResourcesStillHeld)
{
    // Declared outside the block so that it outlives the stage. The index buffer inside is
    // declared after the stage and is released before it, so the stage also ends having already
    // lost a resource.
    ResourceRef<Texture> survivor;
    {
        RecordingRenderStage stage;
        survivor = adopt(stage.createTexture(4, 4, 1, false, 0));
        auto gone = adopt(stage.createIndexBuffer(3));
        stage.setTextureAt(0, survivor.get(), OnError::raise);
        // One reference is the test's, the other the sampler slot's. The stage's end must give
        // back the second and clear the texture's pointer to the stage, or the surviving handle
        // would refer to a destroyed object.
        EXPECT_EQ(survivor->references(), 2u);
    }
    EXPECT_EQ(survivor->stage(), nullptr);
    EXPECT_EQ(survivor->references(), 1u);
}

}
}
