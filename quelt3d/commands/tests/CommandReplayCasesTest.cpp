// Replay's decisions one by one: transcoded formats, compressed lengths, the draw limit, slots, unknown ids,
// program failures and what debug mode raises.
#include "platform/d3d9/TestHooks.h"
#include "quelt3d/commands/tests/support/ReplayCommands.h"
#include "quelt3d/context3d/RenderStageD3D9.h"
#include "quelt3d/context3d/TexturesD3D9.h"

#include <gtest/gtest.h>

namespace quelt3d::commands::testing {
namespace {

using Context3D::RenderStage;

// Replays short recordings into new contexts and compares the resulting code with the expected
// one, 0 meaning that nothing was raised. A Recording gathers commands and replays them in order,
// while replayed runs a single command, which lets a test check the code after every step. Tests
// that need a working scene replay addTriangleScene first, whose objects use id 1. Debug mode is
// switched on where a failure would otherwise stay silent. Beyond the codes, some tests look at
// what the context holds afterwards, such as texture formats, resource counts or decoded texels.
constexpr std::int32_t compressed = 6, compressedAlpha = 8;

// A texture upload of `bytes` at level 0 (a cube's face 0).
template <class Upload>
void fillUpload(Upload& c, std::uint64_t id, std::int32_t format, std::int32_t width, std::int32_t height,
    const std::vector<std::uint8_t>& bytes)
{
    // The mip level, and the side of a cube upload, are left at the zero their fields start with.
    c.textureId = id, c.format = format, c.srcw = width, c.srch = height;
    // The command's destructor releases this buffer with delete[], so payload has to hand over an
    // array that nothing else frees.
    c.srcdataAssign(payload(bytes), byteCount(bytes));
}

// Creates the same two textures with and without transcoding. The recorded format must survive in
// both runs, because later uploads still arrive in that format even when the texture itself is
// stored as something else.
TEST(CommandReplay, TranscodingContextsMakeBgraTexturesThatRememberTheRecordedFormat)
{
    for (const auto transcode : {CompressedTextureFormat::none, CompressedTextureFormat::etc1}) {
        ReplayContext context(17, transcode);
        Recording()
            .add<Cmd_Context3D_createTexture>(
                [](auto& c) { c.resultId = 1, c.width = c.height = 8, c.format = compressed; })
            .add<Cmd_Context3D_createCubeTexture>(
                [](auto& c) { c.resultId = 2, c.size = 8, c.format = compressedAlpha; })
            .replayInto(context);
        const bool transcoding = transcode != CompressedTextureFormat::none;
        const Context3D::BaseTexture* textures[] = {context.getTexture(1), context.getCubeTexture(2)};
        const std::int32_t recorded[] = {compressed, compressedAlpha};
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(textures[i], nullptr);
            // With etc1 both textures report format 1; without transcoding they keep 6 and 8.
            EXPECT_EQ(textures[i]->usedFormat(), transcoding ? 1 : recorded[i]);
            EXPECT_EQ(textures[i]->recordedFormat(), recorded[i]);
        }
    }
}

// Pairs each exact data length with one a single byte shorter. A 64 x 64 image has 16 x 16 blocks
// of 4 x 4 pixels: at 8 bytes a block that is 2048 bytes, at 16 bytes it is 4096. A 4 x 4 ETC1
// image is one 8-byte block, and an alpha texture needs a second one, hence 16. PVRTC at 4 bits
// per pixel stores at least 8 x 8 pixels, so even a 4 x 4 image takes 32 bytes.
TEST(CommandReplay, CompressedUploadsNeedTheirWholeData)
{
    const struct {
        CompressedTextureFormat transcode;
        std::int32_t format;
        std::int32_t side;
        std::size_t bytes;
        int code;
    } cases[] = {
        {CompressedTextureFormat::none, compressed, 64, 2047, 3677},
        {CompressedTextureFormat::none, compressed, 64, 2048, 0},
        {CompressedTextureFormat::none, compressedAlpha, 64, 4095, 3677},
        {CompressedTextureFormat::none, compressedAlpha, 64, 4096, 0},
        {CompressedTextureFormat::etc1, compressed, 4, 7, 3677},
        {CompressedTextureFormat::etc1, compressed, 4, 8, 0},
        {CompressedTextureFormat::etc1, compressedAlpha, 4, 15, 3677},  // the alpha image is short
        {CompressedTextureFormat::etc1, compressedAlpha, 4, 16, 0},
        {CompressedTextureFormat::pvrtc4, compressed, 4, 31, 3677},
        {CompressedTextureFormat::pvrtc4, compressed, 4, 32, 0},
    };
    for (const auto& c : cases) {
        // A new context per case keeps the texture of an earlier case from making this one look
        // complete.
        ReplayContext context(17, c.transcode);
        Cmd_Context3D_createTexture create;
        create.resultId = 1, create.width = create.height = c.side, create.format = c.format;
        ASSERT_EQ(replayed(create, context), 0);
        Cmd_Texture3D_upload upload;
        // The data is all zeros because only its length decides the outcome here.
        fillUpload(upload, 1, c.format, c.side, c.side, std::vector<std::uint8_t>(c.bytes));
        EXPECT_EQ(replayed(upload, context), c.code) << c.bytes << " bytes, format " << c.format;
        // A refused upload must also leave the texture incomplete, not merely return its code.
        EXPECT_EQ(context.getTexture(1)->isComplete(false), c.code == 0) << c.bytes << " bytes";
    }
}

// An ETC1 block in individual mode whose 16 pixels all decode to 17 x `nibble` + 2 in every channel.
std::vector<std::uint8_t> etc1Block(std::uint8_t nibble)
{
    // Both halves of a byte hold the same 4-bit base colour, one for each half of the block, so 8
    // gives 0x88. Decoding widens 8 to 8 x 17 = 136. The zero fourth byte selects individual mode
    // and the smallest modifier table, and the zero pixel indices pick its +2, giving 138.
    const auto both = std::uint8_t(nibble << 4 | nibble);
    return {both, both, both, 0, 0, 0, 0, 0};
}

// Uploads a colour block followed directly by an alpha block and reads one decoded texel back. The
// two blocks use different values, 8 and 7, so a mix-up of the images would show in the result.
TEST(CommandReplay, TranscodedAlphaComesFromTheImageAfterTheColour)
{
    ReplayContext context(17, CompressedTextureFormat::etc1);
    std::vector<std::uint8_t> data = etc1Block(8);
    const std::vector<std::uint8_t> alpha = etc1Block(7);
    data.insert(data.end(), alpha.begin(), alpha.end());
    Recording()
        .add<Cmd_Context3D_createTexture>(
            [](auto& c) { c.resultId = 1, c.width = c.height = 4, c.format = compressedAlpha; })
        .add<Cmd_Texture3D_upload>([&](auto& c) { fillUpload(c, 1, compressedAlpha, 4, 4, data); })
        .replayInto(context);

    Context3D::TextureD3D9Access* texture = Context3D::AccessD3D9(context.getTexture(1));
    ASSERT_NE(texture, nullptr);
    IDirect3DSurface9* level = texture->levelSurface(0, 0);
    ASSERT_NE(level, nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_TRUE(SUCCEEDED(level->LockRect(&locked, nullptr, D3DLOCK_READONLY)));
    // Row 3, and 12 bytes in at 4 bytes per texel, is the last texel of the 4 x 4 image. Rows are
    // stepped by the locked pitch, which may be larger than 16 bytes.
    const auto* texel = static_cast<const std::uint8_t*>(locked.pBits) + locked.Pitch * 3 + 12;
    EXPECT_EQ(texel[0], 138);  // blue, green, red: 8 x 17 + 2
    EXPECT_EQ(texel[1], 138);
    EXPECT_EQ(texel[2], 138);
    EXPECT_EQ(texel[3], 121);  // alpha: the alpha image's green, 7 x 17 + 2
    // The lock ends before the reference obtained from levelSurface is given back.
    level->UnlockRect();
    level->Release();
}

// Draws exactly up to the limit, then once more. The extra draw raises 3690 in debug mode and
// passes in normal mode; after a present the count starts again, so one further draw succeeds in
// both.
TEST(CommandReplay, DebugModeLimitsDrawsPerFrame)
{
    for (const bool debug : {true, false}) {
        ReplayContext context(17);
        Recording setup;
        addTriangleScene(setup).add<Cmd_Context3D_setCulling>([](auto& c) { c.triangleFaceToCull = 3; });
        ASSERT_EQ(setup.replayInto(context).first, 0);
        // The mode is set after the scene has been replayed, so the setup behaves the same in both
        // runs.
        context.setDebugMode(debug);
        Cmd_Context3D_drawTriangles draw;
        draw.indexBufferId = 1, draw.numTriangles = 1;
        for (std::uint32_t i = 0; i < RenderStage::drawCallLimit; ++i)
            ASSERT_EQ(replayed(draw, context), 0) << "draw " << i + 1;
        EXPECT_EQ(replayed(draw, context), debug ? 3690 : 0) << "debug " << debug;

        Recording nextFrame;
        // The clear follows the present so that the last draw goes into a cleared frame and its
        // result depends on the count alone.
        nextFrame.add<Cmd_Context3D_present>().add<Cmd_Context3D_clear>([](auto& c) { c.mask = 7; });
        ASSERT_EQ(nextFrame.replayInto(context).first, 0);
        EXPECT_EQ(replayed(draw, context), 0) << "after a present";
    }
}

// Replays each failing recording in both modes: debug mode must give the listed code, normal mode
// 0. This covers the two outcomes of finishStageCall, a specific code found by validation and the
// general 3710 when validation finds nothing.
TEST(CommandReplay, FailedClearsDrawsAndPresentsRaiseInDebugModeOnly)
{
    const struct {
        const char* name;
        std::function<void(Recording&)> add;
        int debugCode;
    } cases[] = {
        {"clear before a back buffer", [](Recording& r) { r.add<Cmd_Context3D_clear>([](auto& c) { c.mask = 7; }); },
            3698},
        {"draw of an unknown index buffer",
            [](Recording& r) {
                // The scene's index buffer has id 1, so 9 names nothing.
                addTriangleScene(r).add<Cmd_Context3D_drawTriangles>(
                    [](auto& c) { c.indexBufferId = 9, c.numTriangles = 1; });
            },
            3710},  // the stage refuses the draw before it becomes the pending operation
        {"draw past the indices",
            [](Recording& r) {
                // One triangle from index 1 reads indices 1, 2 and 3, one past the end of the
                // three the scene supplies.
                addTriangleScene(r).add<Cmd_Context3D_drawTriangles>(
                    [](auto& c) { c.indexBufferId = 1, c.firstIndex = 1, c.numTriangles = 1; });
            },
            3603},
        {"present of an uncleared frame",
            [](Recording& r) {
                // Configuring a back buffer without clearing it leaves the present as the only
                // command that can fail.
                r.add<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = c.height = 64; });
                r.add<Cmd_Context3D_present>();
            },
            3692},
    };
    for (const auto& c : cases)
        for (const bool debug : {true, false}) {
            // Both modes get their own context, since a failed call could leave state behind that
            // changes the second run.
            ReplayContext context(17);
            context.setDebugMode(debug);
            Recording recording;
            c.add(recording);
            EXPECT_EQ(recording.replayInto(context).first, debug ? c.debugCode : 0) << c.name << ", debug " << debug;
        }
}

// Tries 8 and -1, on either side of the slot range. Debug mode is left off, so these codes are
// raised in normal mode too, unlike those of a failed draw.
TEST(CommandReplay, SlotsOutsideTheirRangeRaise2006)
{
    const std::function<void(Recording&)> cases[] = {
        [](Recording& r) { r.add<Cmd_Context3D_setTextureAt>([](auto& c) { c.sampler = 8; }); },
        [](Recording& r) { r.add<Cmd_Context3D_setTextureAt>([](auto& c) { c.sampler = -1; }); },
        [](Recording& r) { r.add<Cmd_Context3D_setSamplerStateAt>([](auto& c) { c.sampler = 8; }); },
        [](Recording& r) { r.add<Cmd_Context3D_setVertexBufferAt>([](auto& c) { c.index = 8; }); },
        [](Recording& r) { r.add<Cmd_Context3D_setVertexBufferAt>([](auto& c) { c.index = -1; }); },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ReplayContext context(17);
        Recording recording;
        cases[i](recording);
        EXPECT_EQ(recording.replayInto(context).first, 2006) << "case " << i;
    }
}

// Sends commands for id 7 to a context that holds only the scene's objects. Every one must return
// 0 even in debug mode, and must neither create nor remove a resource.
TEST(CommandReplay, CommandsNamingUnknownIdsDoNothing)
{
    Recording unknown;
    // Cmd_VertexBuffer3D_upload names its vertex buffer in contextId, whereas uploadDouble uses
    // vertexBufferId.
    unknown.add<Cmd_Texture3D_upload>([](auto& c) { fillUpload(c, 7, 1, 1, 1, {1, 2, 3, 4}); })
        .add<Cmd_CubeTexture3D_upload>([](auto& c) { fillUpload(c, 7, 1, 1, 1, {1, 2, 3, 4}); })
        .add<Cmd_RectangleTexture3D_upload>([](auto& c) { c.textureId = 7, c.srcw = c.srch = 1; })
        .add<Cmd_Texture3D_beginFullUpload>([](auto& c) { c.textureId = 7; })
        .add<Cmd_Texture3D_endFullUpload>([](auto& c) { c.textureId = 7; })
        .add<Cmd_CubeTexture3D_beginFullUpload>([](auto& c) { c.textureId = 7; })
        .add<Cmd_CubeTexture3D_endFullUpload>([](auto& c) { c.textureId = 7; })
        .add<Cmd_IndexBuffer3D_upload16>([](auto& c) { c.indexBufferId = 7, c.count = 1; })
        .add<Cmd_IndexBuffer3D_upload32>([](auto& c) { c.indexBufferId = 7, c.count = 1; })
        .add<Cmd_VertexBuffer3D_upload>([](auto& c) { c.contextId = 7, c.numVertices = 1; })
        .add<Cmd_VertexBuffer3D_uploadDouble>([](auto& c) { c.vertexBufferId = 7, c.numVertices = 1; })
        .add<Cmd_Program3D_upload>([](auto& c) { c.programId = 7; })
        .add<Cmd_Program3D_dispose>([](auto& c) { c.programId = 7; })
        .add<Cmd_IndexBuffer3D_dispose>([](auto& c) { c.indexBufferId = 7; })
        .add<Cmd_VertexBuffer3D_dispose>([](auto& c) { c.vertexBufferId = 7; })
        .add<Cmd_Texture3D_dispose>([](auto& c) { c.textureId = 7; })
        .add<Cmd_CubeTexture3D_dispose>([](auto& c) { c.textureId = 7; })
        .add<Cmd_RectangleTexture3D_dispose>([](auto& c) { c.textureId = 7; });
    ReplayContext context(19);
    context.setDebugMode(true);
    Recording known;
    addTriangleScene(known);
    ASSERT_EQ(known.replayInto(context).first, 0);
    const RenderStage& stage = context.getRenderStage();
    // Counted after the scene is in place, so that a wrongly disposed or added resource shows as a
    // difference.
    const std::size_t resources = stage.resources().size();
    // Replaying one by one gives each command its own check, and a failure message prints the
    // command's short text.
    for (const auto& command : unknown.commands())
        EXPECT_EQ(replayed(*command, context), 0) << *command;
    EXPECT_EQ(stage.resources().size(), resources);
    EXPECT_NE(context.getProgram(1), nullptr);
}

// Creates index buffer 4 twice. A count of 1 shows that the first buffer was released when the
// second took its entry; a leak would give 2.
TEST(CommandReplay, RecordedIdsUsedTwiceReplaceTheirResource)
{
    ReplayContext context(17);
    Cmd_Context3D_createIndexBuffer create;
    create.resultId = 4, create.numIndices = 6;
    ASSERT_EQ(replayed(create, context), 0);
    ASSERT_EQ(replayed(create, context), 0);
    EXPECT_EQ(context.getRenderStage().resourceCount(Context3D::indexBufferResource), 1u);
}

// Uploads a sound fragment program in every case and varies only the vertex program or the device,
// so the expected code has a single cause.
TEST(CommandReplay, ProgramUploadsRaiseTheFirstFailure)
{
    const auto vertex = shaders::testing::assembled("mov op, va0", shaders::vertexProgram);
    const auto fragment = shaders::testing::assembled("mov oc, fc0", shaders::fragmentProgram);
    // Five bytes cut the program off early; the expected code is taken from the validator itself
    // instead of being written down.
    const std::vector<std::uint8_t> truncated(vertex.begin(), vertex.begin() + 5);
    const struct {
        const char* name;
        std::vector<std::uint8_t> vertex;
        bool device;
        int code;
    } cases[] = {
        {"sound", vertex, true, 0},
        {"truncated vertex program", truncated, true, shaders::testing::validation(truncated).code},
        {"no device to make shaders on", vertex, false, 3613},
    };
    for (const auto& c : cases) {
        d3d9sw::TestHooks hooks;
        // The hook has to be in place before the context is constructed, because that is when the
        // device is made. It is reset directly afterwards so that the failure does not carry over
        // to later cases or tests.
        hooks.failCreateDevice = !c.device;
        d3d9sw::setTestHooks(hooks);
        ReplayContext context(17);
        d3d9sw::resetTestHooks();
        Cmd_Context3D_createProgram create;
        create.resultId = 1;
        // Creating the program succeeds even without a device; the failure appears only at the
        // upload.
        ASSERT_EQ(replayed(create, context), 0);
        Cmd_Program3D_upload upload;
        upload.programId = 1;
        upload.vertexProgramAssign(payload(c.vertex), byteCount(c.vertex));
        upload.fragmentProgramAssign(payload(fragment), byteCount(fragment));
        EXPECT_EQ(replayed(upload, context), c.code) << c.name;
    }
    // If validation accepted the truncated program, its case would expect 0 and prove nothing, so
    // this checks that it really fails.
    EXPECT_NE(shaders::testing::validation(truncated).code, 0);
}

}
}
