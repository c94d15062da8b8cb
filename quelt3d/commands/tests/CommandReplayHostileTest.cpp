// Hostile recorded values replayed through commands: each ends in a code or nothing, and reserves nothing.
#include "quelt3d/commands/tests/support/ReplayCommands.h"
#include "quelt3d/context3d/RenderStageD3D9.h"

#include <gtest/gtest.h>

#include <climits>

namespace quelt3d::commands::testing {
namespace {

using Context3D::RenderStage;

// Replays extreme field values and short payloads against a working scene in debug mode, and
// expects a listed code or 0. A case is a name, a function that appends commands to a Recording,
// and the code. The helpers one and textureUpload build such functions, the first from a single
// command, the second from a valid upload with one thing changed. The loop at the end gives each
// case a new context, replays the scene and then the case, checks that refused creations left the
// resource memory unchanged, and finally blits to a canvas.
constexpr std::uint32_t allBits = 0xFFFFFFFF;

// Beside the triangle scene: texture 2 (64 x 64), cube texture 3 (16) and rectangle texture 4 (8 x 8), all BGRA32.
void addTextures(Recording& scene)
{
    // The ids continue from the 1 of the triangle scene and differ between the three kinds.
    // findAnyTexture searches 2D, cube and rectangle textures in turn, so a shared id would hide
    // the later kinds.
    scene.add<Cmd_Context3D_createTexture>([](auto& c) { c.resultId = 2, c.width = c.height = 64, c.format = 1; })
        .add<Cmd_Context3D_createCubeTexture>([](auto& c) { c.resultId = 3, c.size = 16, c.format = 1; })
        .add<Cmd_Context3D_createRectangleTexture>(
            [](auto& c) { c.resultId = 4, c.width = c.height = 8, c.format = 1; });
}

// Builds an upload that would succeed and then applies change, so a case fails for the one value
// it alters. The default of 64 x 64 x 4 = 16384 bytes fills the 2D texture exactly and is more
// than the 16 x 16 x 4 = 1024 a cube face needs.
template <class Upload>
std::function<void(Recording&)> textureUpload(std::function<void(Upload&)> change, std::size_t bytes = 64 * 64 * 4)
{
    // Captured by value because the returned function runs after this call has ended.
    return [change, bytes](Recording& r) {
        r.add<Upload>([&](Upload& c) {
            c.textureId = std::is_same_v<Upload, Cmd_CubeTexture3D_upload> ? 3 : 2;
            c.format = 1, c.srcw = c.srch = std::is_same_v<Upload, Cmd_CubeTexture3D_upload> ? 16 : 64;
            c.srcdataAssign(payload(std::vector<std::uint8_t>(bytes)), std::int32_t(bytes));
            // Runs last so that it can override the values set above.
            change(c);
        });
    };
}

// Wraps a single command as a case. The command type must be written out at the call, as it cannot
// be deduced from a lambda.
template <class C>
std::function<void(Recording&)> one(std::function<void(C&)> fill)
{
    return [fill](Recording& r) { r.add<C>(fill); };
}

// Codes in the table show how strict each kind of command is: creations are refused with 3691,
// texture uploads with 3675 or 3677, while bad buffer uploads are dropped and give 0.
TEST(CommandReplay, HostileValuesEndInACodeOrNothing)
{
    using TexUpload = Cmd_Texture3D_upload;
    using CubeUpload = Cmd_CubeTexture3D_upload;
    // The wrapping cases use 1 << 30 per side, which makes 2^60 texels. In 32-bit arithmetic that
    // product is 0, so a size computed that way would pass for a tiny texture.
    const struct {
        const char* name;
        std::function<void(Recording&)> add;
        // Compared with the code of the whole recording; 0 means the commands were ignored or
        // accepted without raising.
        int code;
    } cases[] = {
        {"negative texture width",
            one<Cmd_Context3D_createTexture>([](auto& c) { c.width = -1, c.height = 4, c.format = 1; }), 3691},
        {"huge texture", one<Cmd_Context3D_createTexture>([](auto& c) { c.width = c.height = INT_MAX, c.format = 1; }),
            3691},
        {"float texture whose size wraps",
            one<Cmd_Context3D_createTexture>([](auto& c) { c.width = c.height = 1 << 30, c.format = 4; }), 3691},
        {"float cube whose faces wrap",
            one<Cmd_Context3D_createCubeTexture>([](auto& c) { c.size = 1 << 30, c.format = 4; }), 3691},
        {"negative cube size", one<Cmd_Context3D_createCubeTexture>([](auto& c) { c.size = -7, c.format = 1; }), 3691},
        {"huge cube", one<Cmd_Context3D_createCubeTexture>([](auto& c) { c.size = INT_MAX, c.format = 1; }), 3691},
        {"negative rectangle height",
            one<Cmd_Context3D_createRectangleTexture>([](auto& c) { c.width = 4, c.height = -1, c.format = 1; }), 3691},
        {"negative vertex count",
            one<Cmd_Context3D_createVertexBuffer>([](auto& c) { c.numVertices = -1, c.data32PerVertex = 3; }), 3691},
        {"negative vertex size",
            one<Cmd_Context3D_createVertexBuffer>([](auto& c) { c.numVertices = 3, c.data32PerVertex = INT_MIN; }),
            3691},
        {"huge vertex buffer",
            one<Cmd_Context3D_createVertexBuffer>([](auto& c) { c.numVertices = INT_MAX, c.data32PerVertex = 64; }),
            3691},
        {"negative index count", one<Cmd_Context3D_createIndexBuffer>([](auto& c) { c.numIndices = -1; }), 3691},
        {"huge index buffer", one<Cmd_Context3D_createIndexBuffer>([](auto& c) { c.numIndices = INT_MAX; }), 3691},
        {"8193 x 8193 back buffer", one<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = c.height = 8193; }),
            3669},
        {"negative back buffer", one<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = -64, c.height = 64; }),
            3669},
        {"antialiasing of -1",
            one<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = c.height = 64, c.antiAlias = -1; }), 3669},
        {"100000 x 1 texture uploaded",
            [](Recording& r) {
                // The creation passes and the upload is what fails, as 3675 is the upload's code
                // and not the 3691 of a refused creation.
                r.add<Cmd_Context3D_createTexture>(
                    [](auto& c) { c.resultId = 9, c.width = 100000, c.height = 1, c.format = 1; });
                r.add<TexUpload>([](auto& c) {
                    c.textureId = 9, c.format = 1, c.srcw = 100000, c.srch = 1;
                    // 100000 x 1 x 4 bytes is the full size, so the refusal cannot come from a
                    // short payload.
                    c.srcdataAssign(payload(std::vector<std::uint8_t>(400000)), 400000);
                });
            },
            3675},
        {"block rows with a wide pitch",
            [](Recording& r) {
                // A row of 16 blocks takes 128 bytes and 16 rows take 2048, which is the payload
                // given.
                r.add<Cmd_Context3D_createTexture>([](auto& c) { c.resultId = 9, c.width = c.height = 64, c.format = 6; });
                r.add<TexUpload>([](auto& c) {
                    // Stepping by the pitch of 4096 would span 65536 bytes for 16 rows, far past
                    // the 2048 supplied. The upload is still expected to pass, so the pitch must
                    // not be used to walk block data.
                    c.textureId = 9, c.format = 6, c.srcw = c.srch = 64, c.srcbytesperline = 4096;
                    c.srcdataAssign(payload(std::vector<std::uint8_t>(2048)), 2048);
                });
            },
            0},
        {"short texture payload", textureUpload<TexUpload>([](auto&) {}, 100), 3675},
        {"negative texture upload width", textureUpload<TexUpload>([](auto& c) { c.srcw = -1; }), 3675},
        {"upload wider than its level", textureUpload<TexUpload>([](auto& c) { c.srcw = 65; }), 3675},
        {"missing mip level", textureUpload<TexUpload>([](auto& c) { c.miplevel = allBits; }), 3675},
        {"negative row pitch", textureUpload<TexUpload>([](auto& c) { c.srcbytesperline = -256; }), 3675},
        {"row pitch beyond the data", textureUpload<TexUpload>([](auto& c) { c.srcbytesperline = INT_MAX; }), 3675},
        {"unknown upload format", textureUpload<TexUpload>([](auto& c) { c.format = 99; }), 3675},
        {"cube side 6", textureUpload<CubeUpload>([](auto& c) { c.side = 6; }), 3675},
        {"cube side -1", textureUpload<CubeUpload>([](auto& c) { c.side = allBits; }), 3675},
        {"huge compressed upload",
            textureUpload<TexUpload>([](auto& c) { c.format = 6, c.srcw = c.srch = INT_MAX; }, 8), 3677},
        {"negative compressed upload", textureUpload<TexUpload>([](auto& c) { c.format = 6, c.srcw = -64; }, 8), 3675},
        {"short rectangle upload", one<Cmd_RectangleTexture3D_upload>([](auto& c) {
             // Needs 8 x 8 x 4 = 256 bytes and gets 10. The rectangle upload ends without a code,
             // where the same fault in a 2D texture gives 3675.
             c.textureId = 4, c.srcw = c.srch = 8;
             c.srcdataAssign(payload(std::vector<std::uint8_t>(10)), 10);
         }),
            0},
        {"vertex upload from -1", one<Cmd_VertexBuffer3D_upload>([](auto& c) {
             // The contextId field holds the vertex buffer's id here. A start of 0xFFFFFFFF times
             // 12 bytes wraps in 32 bits to 12 bytes before the buffer, so the range has to be
             // checked before such an offset is used.
             c.contextId = 1, c.bytesPerVertex = 12, c.startVertex = allBits, c.numVertices = 1;
             c.srcAssign(payload(std::vector<float>(3)), 12);
         }),
            0},
        {"vertex upload of -1 vertices", one<Cmd_VertexBuffer3D_upload>([](auto& c) {
             // The count is unsigned, so -1 becomes 4294967295 vertices against a payload that
             // holds one.
             c.contextId = 1, c.bytesPerVertex = 12, c.numVertices = allBits;
             c.srcAssign(payload(std::vector<float>(3)), 12);
         }),
            0},
        {"vertex size not the buffer's", one<Cmd_VertexBuffer3D_upload>([](auto& c) {
             // The payload is ample, 36 bytes for the 12 that are asked for, which leaves the
             // vertex size of 4 as the only thing wrong.
             c.contextId = 1, c.bytesPerVertex = 4, c.numVertices = 3;
             c.srcAssign(payload(std::vector<float>(9)), 36);
         }),
            0},
        {"short vertex payload", one<Cmd_VertexBuffer3D_upload>([](auto& c) {
             // Three vertices of 12 bytes need 36 bytes; 8 floats are 32.
             c.contextId = 1, c.bytesPerVertex = 12, c.numVertices = 3;
             c.srcAssign(payload(std::vector<float>(8)), 32);
         }),
            0},
        {"negative double vertex count", one<Cmd_VertexBuffer3D_uploadDouble>([](auto& c) {
             // Here the payload is complete, 9 doubles or 72 bytes, so only the negative count can
             // stop the upload.
             c.vertexBufferId = 1, c.numVertices = -1;
             c.sourceAssign(payload(std::vector<double>(9)), 72);
         }),
            0},
        {"short double payload", one<Cmd_VertexBuffer3D_uploadDouble>([](auto& c) {
             // Three vertices of three values need 72 bytes as doubles; one value is missing.
             c.vertexBufferId = 1, c.numVertices = 3;
             c.sourceAssign(payload(std::vector<double>(8)), 64);
         }),
            0},
        {"negative index count", one<Cmd_IndexBuffer3D_upload16>([](auto& c) {
             // Converted to an unsigned size, -1 would become a huge length, so the sign has to be
             // checked first.
             c.indexBufferId = 1, c.count = -1;
             c.sourceAssign(payload(std::vector<std::uint16_t>(3)), 6);
         }),
            0},
        {"short index payload", one<Cmd_IndexBuffer3D_upload32>([](auto& c) {
             // 1000 indices of 4 bytes need 4000 bytes and the payload has 12.
             c.indexBufferId = 1, c.count = 1000;
             c.sourceAssign(payload(std::vector<std::uint32_t>(3)), 12);
         }),
            0},
        {"indices from -1", one<Cmd_IndexBuffer3D_upload16>([](auto& c) {
             // Count and payload agree at 3 indices and 6 bytes; only the start lies before the
             // buffer.
             c.indexBufferId = 1, c.startOffset = -1, c.count = 3;
             c.sourceAssign(payload(std::vector<std::uint16_t>(3)), 6);
         }),
            0},
        {"indices past the buffer", one<Cmd_IndexBuffer3D_upload16>([](auto& c) {
             // Adding 3 to INT_MAX overflows a 32-bit int, and a negative sum would slip under an
             // upper bound.
             c.indexBufferId = 1, c.startOffset = INT_MAX, c.count = 3;
             c.sourceAssign(payload(std::vector<std::uint16_t>(3)), 6);
         }),
            0},
        {"index -1 drawn",
            [](Recording& r) {
                // Count and byte length are right; the last value, 4294967295, is wrong only as a
                // vertex number.
                r.add<Cmd_IndexBuffer3D_upload32>([](auto& c) {
                    c.indexBufferId = 1, c.count = 3;
                    c.sourceAssign(payload(std::vector<std::uint32_t>{0, 1, allBits}), 12);
                });
                // The draw is needed because the stored index does no harm until a vertex is
                // looked up with it.
                r.add<Cmd_Context3D_drawTriangles>([](auto& c) { c.indexBufferId = 1, c.numTriangles = 1; });
            },
            3609},
        {"draw from index -1", one<Cmd_Context3D_drawTriangles>([](auto& c) {
             // A negative start gets 3602, the same code as a triangle count whose index total,
             // three per triangle, overflows.
             c.indexBufferId = 1, c.firstIndex = -1, c.numTriangles = 1;
         }),
            3602},
        {"huge triangle count",
            one<Cmd_Context3D_drawTriangles>([](auto& c) { c.indexBufferId = 1, c.numTriangles = INT_MAX; }), 3602},
        {"negative register count", one<Cmd_Context3D_setProgramConstants>([](auto& c) {
             // The payload holds one whole register of four floats, so the count is the only
             // fault.
             c.programType = 0, c.numRegisters = -1;
             c.dataAssign(payload(std::vector<float>(4)), 16);
         }),
            2006},
        {"registers past the file", one<Cmd_Context3D_setProgramConstants>([](auto& c) {
             // Starts at the last register, 27, and also asks for 28, which does not exist. The 32
             // bytes are enough for two registers, so the range is what fails.
             c.programType = 1, c.firstRegister = 27, c.numRegisters = 2;
             c.dataAssign(payload(std::vector<float>(8)), 32);
         }),
            2006},
        {"short constant payload", one<Cmd_Context3D_setProgramConstants>([](auto& c) {
             // Two registers are 8 floats or 32 bytes, and 7 floats are 28.
             c.programType = 0, c.numRegisters = 2;
             c.dataAssign(payload(std::vector<float>(7)), 28);
         }),
            2006},
        {"double registers from -1", one<Cmd_Context3D_setProgramConstantsDouble>([](auto& c) {
             // In unsigned 32-bit arithmetic 0xFFFFFFFF + 1 is 0, so a check on the sum of first
             // register and count would let this through.
             c.programType = 0, c.firstRegister = allBits, c.numRegisters = 1;
             c.dataAssign(payload(std::vector<double>(4)), 32);
         }),
            2006},
        {"garbage program", one<Cmd_Program3D_upload>([](auto& c) {
             // Both programs are malformed, yet one code is expected, as an upload stops at its
             // first failure.
             c.programId = 1;
             c.vertexProgramAssign(payload(std::vector<std::uint8_t>(4096, 0xFF)), 4096);
             c.fragmentProgramAssign(payload(std::vector<std::uint8_t>(3, 0xA0)), 3);
         }),
            3615},
        {"cube face -1 as target",
            [](Recording& r) {
                // Selects a face that does not exist on cube texture 3; the clear after it makes
                // the stage work with that target. No code is expected even in debug mode.
                r.add<Cmd_Context3D_setRenderToTexture>([](auto& c) { c.texture = 3, c.surfaceSelector = allBits; });
                r.add<Cmd_Context3D_clear>([](auto& c) { c.mask = 7; });
            },
            0},
        {"scissor of negative size",
            one<Cmd_Context3D_setScissorRectangle>([](auto& c) { c.x = INT_MIN, c.w = -5, c.h = INT_MAX; }), 0},
        {"unknown enumerations",
            [](Recording& r) {
                // Gives the state setters values outside their enumerations, several in one
                // recording. None may raise, so the result stays 0 to the end.
                r.add<Cmd_Context3D_setBlendFactors>([](auto& c) { c.sourceFactor = -1, c.destFactor = 99; });
                r.add<Cmd_Context3D_setDepthTest>([](auto& c) { c.passCompareMode = 255; });
                r.add<Cmd_Context3D_setCulling>([](auto& c) { c.triangleFaceToCull = -1; });
                r.add<Cmd_Context3D_setStencilActions>(
                    [](auto& c) { c.triangleFace = 9, c.compareMode = -3, c.actionOnBothPass = 77; });
                r.add<Cmd_Context3D_setStencilReferenceValue>([](auto& c) { c.referenceValue = c.readMask = allBits; });
                r.add<Cmd_Context3D_setSamplerStateAt>(
                    [](auto& c) { c.wrap = -1, c.filter = 9, c.mipfilter = INT_MIN; });
                // The negative offset is recorded with an otherwise usable slot and buffer;
                // nothing is drawn from it here.
                r.add<Cmd_Context3D_setVertexBufferAt>(
                    [](auto& c) { c.index = 0, c.buffer = 1, c.bufferOffset = -1, c.format = 3; });
            },
            0},
    };
    // A new context for each case keeps the state left by one set of bad values away from the
    // next.
    for (const auto& c : cases) {
        ReplayContext context(19);
        // Debug mode reports failures that normal mode keeps silent, which makes an expected 0 the
        // stronger claim.
        context.setDebugMode(true);
        Recording scene;
        addTriangleScene(scene);
        addTextures(scene);
        // The scene must replay without a code, or a later one could not be put down to the case.
        ASSERT_EQ(scene.replayInto(context).first, 0);
        const RenderStage& stage = context.getRenderStage();
        // Sums the memory of all resource kinds after the scene and before the case, as the
        // baseline for refused creations.
        std::uint64_t memory = 0;
        for (int kind = 0; kind < RenderStage::resourceKinds; ++kind)
            memory += stage.resourceMemory(kind);

        Recording hostile;
        c.add(hostile);
        EXPECT_EQ(hostile.replayInto(context).first, c.code) << c.name;
        // Only creations end in 3691 in this table, so the memory comparison applies to them; it
        // catches a request that was counted and then refused.
        if (c.code == 3691) {
            std::uint64_t after = 0;
            for (int kind = 0; kind < RenderStage::resourceKinds; ++kind)
                after += stage.resourceMemory(kind);
            EXPECT_EQ(after, memory) << c.name << ": a refused creation reserves nothing";
        }
        // Runs after every case, accepted or refused, so the context must still be able to deliver
        // its picture whatever state the commands left.
        context.blitToCanvas(64, 64, false);
    }
}

}
}
