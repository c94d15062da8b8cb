// The collapsed sequence: kept commands, textures, vertex buffers, then the render state as new commands.
#include "quelt3d/collapser/ThreeDCollapserImpl.h"

#include "quelt3d/collapser/CommandCopies.h"
#include "quelt3d/commands/Commands.h"
#include "quelt3d/context3d/RenderStage.h"

#include <cstring>
#include <new>

namespace quelt3d::collapser {

using namespace commands;
using Context3D::StateBlock;

namespace {

// Writes a short command sequence to the host that stands in for the whole stream received so far.
// Resources go first, because the state commands that follow refer to them by id. Commands in
// kept_ already lie in host memory and are passed on as they are, while texture and vertex buffer
// commands live on the heap and are copied to the host at this point. The render state is not
// taken from recorded commands: it is read from the stage of context_, which addCommand has kept
// current by replay, and written out as newly built commands.
unsigned nibble(std::uint64_t word, int shift) { return unsigned(word >> shift) & 0xf; }

}

void ThreeDCollapserImpl::flush()
{
    // Without a single command received, the host gets nothing, not even the default render state.
    if (!received_)
        return;
    for (Command3D* command : kept_)
        host_.receiveCommand(command);
    // The host now has these pointers, so they are dropped to keep a later flush from handing them
    // over twice. The texture and vertex buffer tables stay filled.
    kept_.clear();
    handTextures(textures_);
    handTextures(rectangleTextures_);
    handVertexBuffers();
    handRenderState();
}

void ThreeDCollapserImpl::hand(const Command3D& command) { host_.receiveCommand(CopyToHost(command, host_)); }

void ThreeDCollapserImpl::handTextures(const std::vector<TextureCommands>& table)
{
    // The tables are indexed by texture number. Slots of unused numbers and of disposed textures
    // hold empty lists and add nothing.
    for (const TextureCommands& list : table)
        for (const HeapCommand& command : list)
            hand(*command);
}

void ThreeDCollapserImpl::handVertexBuffers()
{
    for (const VertexBufferRecord& record : vertexBuffers_) {
        // A record has no creation when its number was skipped as the table grew or when its
        // buffer was disposed of.
        if (!record.creation)
            continue;
        hand(*record.creation);
        // Uploads go out in arrival order and whole, so where two overlap the later one must come
        // second to win.
        for (const VertexUpload& upload : record.uploads)
            hand(*upload.command);
    }
}

namespace {

// New commands in host memory, each handed over as soon as it is filled.
class StateCommands {
public:
    explicit StateCommands(IThreeDCollapserHost& host) : host_(host) {}

    template <class Call, class Fill>
    void hand(Fill&& fill)
    {
        // The object is built in place in host memory and not destroyed here. Call()
        // value-initialises it, so a field that `fill` leaves alone keeps its initial value.
        auto* command = new (host_.allocate(sizeof(Call), IThreeDCollapserHost::commandMemory)) Call();
        fill(*command);
        host_.receiveCommand(command);
    }

    // Taking the array by reference lets the compiler deduce the register count, so the full bank
    // is sent from register 0. A bank of 8 registers would be 8 x 4 floats, or 128 bytes.
    template <std::size_t registers>
    void handConstants(std::int32_t programType, const float (&values)[registers][4])
    {
        hand<Cmd_Context3D_setProgramConstants>([&](Cmd_Context3D_setProgramConstants& c) {
            const std::int32_t bytes = std::int32_t(sizeof values);
            auto* data = static_cast<std::uint8_t*>(host_.allocate(std::uint64_t(bytes),
                IThreeDCollapserHost::commandMemory));
            std::memcpy(data, values, sizeof values);
            c.programType = programType;
            c.firstRegister = 0;
            c.numRegisters = std::int32_t(registers);
            c.dataAssign(data, bytes);
        });
    }

private:
    IThreeDCollapserHost& host_;
};

}

// What the context's stage holds now. The sampler states follow the program, which would otherwise take
// its own declarations over them.
void ThreeDCollapserImpl::handRenderState()
{
    using namespace Context3D::samplerWord;
    // A reference into the live stage. Nothing is replayed into context_ while the commands below
    // are built, so they all describe the same moment.
    const StateBlock& s = context_.getRenderStage().state();
    StateCommands out(host_);
    out.hand<Cmd_Context3D_configureBackBuffer>([&](auto& c) {
        c.width = s.backBuffer.width, c.height = s.backBuffer.height, c.antiAlias = s.backBuffer.antiAlias;
        c.enableDepthAndStencil = s.backBuffer.depthAndStencil != 0;
    });
    out.hand<Cmd_Context3D_clear>([&](auto& c) {
        c.red = s.clearRed, c.green = s.clearGreen, c.blue = s.clearBlue, c.alpha = s.clearAlpha;
        c.depth = s.clearDepth, c.stencil = s.clearStencil, c.mask = s.clearMask;
    });
    out.hand<Cmd_Context3D_setScissorRectangle>([&](auto& c) {
        c.x = s.scissorX, c.y = s.scissorY, c.w = s.scissorWidth, c.h = s.scissorHeight;
    });
    // Empty samplers get a command too: getTextureId answers 0 for null, which replaces whatever
    // the receiver had bound there. The vertex streams below work the same way.
    for (int i = 0; i < StateBlock::samplers; ++i)
        out.hand<Cmd_Context3D_setTextureAt>([&](auto& c) {
            c.sampler = i, c.texture = context_.getTextureId(s.textures[i].get());
        });
    for (int i = 0; i < StateBlock::streams; ++i)
        out.hand<Cmd_Context3D_setVertexBufferAt>([&](auto& c) {
            const Context3D::VertexStream& stream = s.vertexStreams[i];
            c.index = i, c.buffer = context_.getVertexBufferId(stream.buffer.get());
            // The stage holds the offset in bytes and the command in 4-byte units, so 24 bytes
            // become 6.
            c.bufferOffset = std::int32_t(stream.byteOffset / 4), c.format = stream.format;
        });
    out.hand<Cmd_Context3D_setProgram>([&](auto& c) { c.program = context_.getProgramId(s.program.get()); });
    for (int i = 0; i < StateBlock::samplers; ++i)
        out.hand<Cmd_Context3D_setSamplerStateAt>([&](auto& c) {
            // The word packs each setting into four bits at its own shift. With the word 0x230 and
            // a shift of 4, nibble gives 3.
            const std::uint64_t word = s.samplerWords[i];
            c.sampler = std::uint32_t(i), c.wrap = std::int32_t(nibble(word, wrapShift));
            c.filter = std::int32_t(nibble(word, filterShift)), c.mipfilter = std::int32_t(nibble(word, mipFilterShift));
        });
    out.hand<Cmd_Context3D_setBlendFactors>([&](auto& c) {
        c.sourceFactor = s.blendSource, c.destFactor = s.blendDestination;
    });
    out.hand<Cmd_Context3D_setDepthTest>([&](auto& c) {
        // One mask holds all write switches: bits 1, 2, 4 and 8 for the colour channels and 16 for
        // depth. A mask of 23 (16 + 4 + 2 + 1) turns on depth, blue, green and red and leaves
        // alpha off. The colour mask command below reads the other four bits.
        c.depthMask = (s.writeMask & 16) != 0, c.passCompareMode = s.depthCompareMode;
    });
    out.hand<Cmd_Context3D_setColorMask>([&](auto& c) {
        c.red = (s.writeMask & 1) != 0, c.green = (s.writeMask & 2) != 0, c.blue = (s.writeMask & 4) != 0;
        c.alpha = (s.writeMask & 8) != 0;
    });
    out.hand<Cmd_Context3D_setCulling>([&](auto& c) { c.triangleFaceToCull = s.culledFace; });
    out.hand<Cmd_Context3D_setStencilReferenceValue>([&](auto& c) {
        c.referenceValue = s.stencilReference, c.readMask = s.stencilReadMask, c.writeMask = s.stencilWriteMask;
    });
    // Back faces, then front faces.
    for (const auto& faceRecord : {std::pair{2, &s.backStencil}, std::pair{1, &s.frontStencil}})
        out.hand<Cmd_Context3D_setStencilActions>([&](auto& c) {
            // Both faces share one record layout, so the pair supplies the face code along with
            // the record to read.
            const Context3D::StencilRecord& record = *faceRecord.second;
            c.triangleFace = faceRecord.first, c.compareMode = record.compareMode;
            c.actionOnBothPass = record.actionOnBothPass, c.actionOnDepthFail = record.actionOnDepthFail;
            c.actionOnDepthPassStencilFail = record.actionOnDepthPassStencilFail;
        });
    // Both banks are sent whole, registers the stream did not set included, so the receiver keeps
    // no constants of its own in them.
    out.handConstants(1, s.fragmentConstants);
    out.handConstants(0, s.vertexConstants);
}

}
