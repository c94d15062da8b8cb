// HeavyFrameCommands.cpp: the heavy frame as recorded 3D calls.
#include "bench/support/HeavyFrameCommands.h"

#include "quelt3d/commands/Commands.h"
#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "quelt3d/shaders/VuldFormat.h"

#include <cstring>
#include <type_traits>

namespace threed::bench {

namespace {

using namespace quelt3d::commands;
using quelt3d::testing::payloadCopy;
using quelt3d::testing::payloadSize;
using quelt3d::testing::vuldProgram;

// The vertex shader of the scenes: the position through, the texture coordinates twice, once swapped and scaled.
constexpr const char* kVertexProgram = R"(mov op, va0
mov v0, va1
mul v1, va1.yxzw, vc0
)";

// The pixel shader of the scenes; Vuld has no multiply-add, so each is a multiply and an add.
constexpr const char* kFragmentProgram = R"(tex ft0, v0, fs0 <2d, linear, miplinear, repeat>
tex ft1, v1, fs1 <2d, linear, miplinear, repeat>
mul ft2, ft0, ft1
mul ft2, ft2, fc0.z
sub ft2, ft2, fc0.y
add ft3, ft0, ft1
mul ft3, ft3, fc0.x
max ft2, ft2, ft3
min ft2, ft2, fc0.w
dp3 ft4.x, ft2, fc1
mul ft4, ft4.x, fc2
add ft2, ft2, ft4
mul ft2, ft2, fc0.x
add ft2, ft2, fc0.y
mul ft2, ft2, fc3
mov ft2.w, v0.z
mov oc, ft2
)";

// Recorded ids; the decoder numbers them anew.
constexpr std::uint64_t kContext = 1;
// A create call sets one of these ids as its resultId, and later uploads and state calls name the
// resource by it, so both ends must use the same constant.
constexpr std::uint64_t kProgram = 2;
constexpr std::uint64_t kVertexBuffer = 3;
constexpr std::uint64_t kIndexBuffer = 4;
constexpr std::uint64_t kTextures[2] = {5, 6};

// Enumerated field values.
constexpr std::int32_t kBgra32 = 1;
constexpr std::int32_t kFloat4 = 64;
constexpr std::int32_t kCullNone = 0;
constexpr std::int32_t kLessEqual = 3;
constexpr std::int32_t kBlendZero = 0, kBlendOne = 1, kBlendSourceAlpha = 3, kBlendOneMinusSourceAlpha = 4;
constexpr std::uint32_t kClearAll = 7;  // a frame must clear every buffer of its target

// Appends calls to a list it doesn't own, so the list must outlive it. The order of the add calls
// is the order of the recording.
class Recorder {
public:
    explicit Recorder(CommandList& list) : list_(list) {}

    // The caller fills in the fields after the call is already in the list. The returned reference
    // stays good as the list grows, because growth moves the pointers and not the commands they
    // own.
    template <class Call>
    Call& add()
    {
        auto command = std::make_unique<Call>();
        Call& made = *command;
        // Taken before the append, so ids run from 1 in list order: with nine calls recorded, the
        // next gets 10.
        command->commandId = std::uint32_t(list_.size() + 1);
        // Decided by type at compile time. Calls not derived from Cmd_Context3D get no context
        // here, and any receiver they need is left to the caller.
        if constexpr (std::is_base_of_v<Cmd_Context3D, Call>)
            made.contextId = kContext;
        // `command` is empty after the move, which is why `made` was taken first.
        list_.push_back(std::move(command));
        return made;
    }

    // Registers 0 on of `programType`, four floats each.
    void constants(std::int32_t programType, const std::vector<float>& values)
    {
        auto& call = add<Cmd_Context3D_setProgramConstants>();
        call.programType = programType;
        call.firstRegister = 0;
        call.dataAssign(payloadCopy(values), payloadSize(values));
        // Four floats fill one register, so 16 values give 4.
        call.numRegisters = std::int32_t(values.size() / 4);
    }

    // The factors hold for the draws that follow until the next such call, so whoever changes them
    // for one draw must set them back.
    void blend(std::int32_t source, std::int32_t destination)
    {
        auto& call = add<Cmd_Context3D_setBlendFactors>();
        call.sourceFactor = source;
        call.destFactor = destination;
    }

private:
    CommandList& list_;
};

void addProgram(Recorder& record)
{
    record.add<Cmd_Context3D_createProgram>().resultId = kProgram;
    // A text that does not assemble throws here, after the create call was added. The list is
    // local to heavyFrameCommands, so no half-made recording gets out.
    const std::vector<std::uint8_t> vertex = vuldProgram(quelt3d::shaders::vertexProgram, kVertexProgram);
    const std::vector<std::uint8_t> fragment = vuldProgram(quelt3d::shaders::fragmentProgram, kFragmentProgram);
    auto& upload = record.add<Cmd_Program3D_upload>();
    upload.programId = kProgram;
    upload.vertexProgramAssign(payloadCopy(vertex), payloadSize(vertex));
    upload.fragmentProgramAssign(payloadCopy(fragment), payloadSize(fragment));
}

void addBuffers(Recorder& record, const HeavyFrame& frame)
{
    auto& vertexBuffer = record.add<Cmd_Context3D_createVertexBuffer>();
    vertexBuffer.resultId = kVertexBuffer;
    vertexBuffer.numVertices = std::int32_t(HeavyFrame::vertexCount());
    // Eight 32-bit values make the 32 bytes given to the upload below: two attributes of four
    // floats each. A change of layout must also change bytesPerVertex and the offsets in
    // addStates.
    vertexBuffer.data32PerVertex = 8;
    auto& vertices = record.add<Cmd_VertexBuffer3D_upload>();
    vertices.contextId = kVertexBuffer;  // this call's receiver is the buffer
    vertices.srcAssign(payloadCopy(frame.vertices), payloadSize(frame.vertices));
    vertices.bytesPerVertex = 32;
    vertices.startVertex = 0;
    vertices.numVertices = std::uint32_t(HeavyFrame::vertexCount());

    auto& indexBuffer = record.add<Cmd_Context3D_createIndexBuffer>();
    indexBuffer.resultId = kIndexBuffer;
    indexBuffer.numIndices = std::int32_t(frame.indices.size());
    // The indices go up as 16-bit values. addDraws reads six for each draw without a check, so the
    // frame must supply at least six times its draw count.
    auto& indices = record.add<Cmd_IndexBuffer3D_upload16>();
    indices.indexBufferId = kIndexBuffer;
    indices.sourceAssign(payloadCopy(frame.indices), payloadSize(frame.indices));
    indices.startOffset = 0;
    indices.count = std::int32_t(frame.indices.size());
}

// A texture with every level of its mip chain uploaded, level 0 first.
void addTexture(Recorder& record, std::uint64_t id, const std::vector<std::uint8_t>& chain)
{
    auto& texture = record.add<Cmd_Context3D_createTexture>();
    texture.resultId = id;
    texture.width = texture.height = HeavyFrame::textureSize;
    texture.format = kBgra32;
    std::size_t offset = 0;
    std::uint32_t level = 0;
    // Halving ends after side 1, as 1 / 2 is 0. A texture of side 8 would give sides 8, 4, 2 and 1
    // as levels 0 to 3.
    for (std::int32_t side = HeavyFrame::textureSize; side >= 1; side /= 2, ++level) {
        // Four bytes a pixel. The chain must hold the levels back to back with no padding, as
        // nothing checks its size: side 8 would need 256 + 64 + 16 + 4 = 340 bytes.
        const std::size_t bytes = std::size_t(side) * std::size_t(side) * 4;
        auto& upload = record.add<Cmd_Texture3D_upload>();
        upload.textureId = id;
        // A separate array for each level, so the call does not point into `chain`. It is handed
        // to the upload below and not freed here.
        auto* pixels = new std::uint8_t[bytes];
        std::memcpy(pixels, chain.data() + offset, bytes);
        upload.srcdataAssign(pixels, std::int32_t(bytes));
        upload.srcbytesperline = side * 4;
        upload.format = kBgra32;
        upload.srcw = upload.srch = side;
        upload.miplevel = level;
        offset += bytes;
    }
}

// Everything set here holds for all the draws, as addDraws changes only the blend factors. The
// resources named must have been created earlier in the list.
void addStates(Recorder& record)
{
    record.add<Cmd_Context3D_setProgram>().program = kProgram;
    record.constants(quelt3d::shaders::vertexProgram, std::vector<float>(HeavyFrame::vertexConstant0.begin(),
                                                                         HeavyFrame::vertexConstant0.end()));
    // The constants are laid end to end in register order, so the first becomes fc0 of the pixel
    // shader, the second fc1 and so on.
    std::vector<float> pixel;
    for (const auto& constant : HeavyFrame::pixelConstants)
        pixel.insert(pixel.end(), constant.begin(), constant.end());
    record.constants(quelt3d::shaders::fragmentProgram, pixel);
    for (std::int32_t stream = 0; stream < 2; ++stream) {
        auto& attribute = record.add<Cmd_Context3D_setVertexBufferAt>();
        attribute.index = stream;
        attribute.buffer = kVertexBuffer;
        // Counted in 32-bit values: stream 0 reads the position from 0, stream 1 the texture
        // coordinates from 4, which is 16 bytes into the vertex.
        attribute.bufferOffset = stream * 4;
        attribute.format = kFloat4;
    }
    // Samplers 0 and 1 are fs0 and fs1 of the pixel shader.
    for (std::int32_t sampler = 0; sampler < 2; ++sampler) {
        auto& texture = record.add<Cmd_Context3D_setTextureAt>();
        texture.sampler = sampler;
        texture.texture = kTextures[sampler];
    }
    record.add<Cmd_Context3D_setCulling>().triangleFaceToCull = kCullNone;
    auto& depth = record.add<Cmd_Context3D_setDepthTest>();
    depth.depthMask = true;
    // With depth cleared to 1, the first surface at a pixel passes even at depth 1, and a later
    // draw at the same depth still passes.
    depth.passCompareMode = kLessEqual;
}

void addDraws(Recorder& record)
{
    auto& clear = record.add<Cmd_Context3D_clear>();
    clear.alpha = 1.0f;
    clear.depth = 1.0f;
    clear.mask = kClearAll;
    for (int draw = 0; draw < HeavyFrame::draws; ++draw) {
        // A blended draw is recorded as three calls: blending on, the triangles, and the factors
        // back to one and zero, so that an opaque draw after it overwrites the target.
        if (HeavyFrame::blended(draw))
            record.blend(kBlendSourceAlpha, kBlendOneMinusSourceAlpha);
        auto& triangles = record.add<Cmd_Context3D_drawTriangles>();
        triangles.indexBufferId = kIndexBuffer;
        // Each draw has its own two triangles of three indices: draw 3 starts at index 18.
        triangles.firstIndex = draw * 6;
        triangles.numTriangles = 2;
        if (HeavyFrame::blended(draw))
            record.blend(kBlendOne, kBlendZero);
    }
    record.add<Cmd_Context3D_present>();
}

}

// The order matters: the context comes before the calls made on it, the resources before the
// states that bind them, and the states before the draws. The present closes the frame.
CommandList heavyFrameCommands(const HeavyFrame& frame)
{
    CommandList list;
    Recorder record(list);
    record.add<Cmd_Quelt3D_requestContext3D>();
    auto& backBuffer = record.add<Cmd_Context3D_configureBackBuffer>();
    backBuffer.width = HeavyFrame::width;
    backBuffer.height = HeavyFrame::height;
    backBuffer.enableDepthAndStencil = true;
    addProgram(record);
    addBuffers(record, frame);
    for (std::size_t i = 0; i < 2; ++i)
        addTexture(record, kTextures[i], frame.textures[i]);
    addStates(record);
    addDraws(record);
    return list;
}

}
