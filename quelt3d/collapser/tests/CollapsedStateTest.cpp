// Seeded standby streams of every call: replaying what the collapser hands over into a fresh context leaves the
// render state it writes, the id maps and the contents of every resource not rendered into as the whole stream does.
#include "quelt3d/collapser/tests/support/RecordingHost.h"

#include "quelt3d/ReplayContext.h"
#include "quelt3d/commands/Commands.h"
#include "quelt3d/commands/tests/support/ReplayCommands.h"
#include "quelt3d/context3d/BuffersD3D9.h"
#include "quelt3d/context3d/RenderStageD3D9.h"
#include "quelt3d/context3d/SurfaceTransfer.h"
#include "quelt3d/context3d/TexturesD3D9.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quelt3d::collapser {
namespace {

using namespace commands;
using commands::testing::byteCount;
using commands::testing::fillProgram;
using commands::testing::payload;
using Context3D::StateBlock;

// Commands of every call over a few resources of each kind; ids are numbered as a run numbers them.
class SeededStream {
public:
    // Builds the whole stream up front. Every step adds at least one command and some add two, so
    // a stream holds 802 commands or more. The generator's sequence depends on the seed alone, so
    // the seed named in a failure message is enough to get the same draws again.
    explicit SeededStream(unsigned seed) : random_(seed)
    {
        add<Cmd_Quelt3D_requestContext3D>([](auto& c) { c.context3DRenderMode = 3; });
        add<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = c.height = 32, c.enableDepthAndStencil = true; });
        for (int step = 0; step < 800; ++step)
            this->step();
    }

    const std::vector<std::unique_ptr<Command3D>>& commands() const { return commands_; }
    const std::set<std::uint64_t>& renderTargets() const { return renderTargets_; }

private:
    // The fill runs before add returns, so callers may capture locals by reference and read a
    // counter that the fill has changed. An empty function, as in add<C>({}), leaves the command
    // with its default fields. Commands live on the heap, so pointers to them stay good while the
    // vector grows.
    template <class C>
    void add(const std::function<void(C&)>& fill)
    {
        auto command = std::make_unique<C>();
        if (fill)
            fill(*command);
        commands_.push_back(std::move(command));
    }

    // Gives 0 to count - 1. The count must not be 0, because the remainder would be undefined.
    std::uint32_t pick(std::uint32_t count) { return std::uint32_t(random_() % count); }
    // Thousandths from 0 to 0.999, so 1 is never reached.
    float unit() { return float(pick(1000)) / 1000.0f; }
    std::vector<std::uint8_t> bytes(std::size_t count)
    {
        std::vector<std::uint8_t> made(count);
        for (std::uint8_t& b : made)
            b = std::uint8_t(random_());
        return made;
    }
    // A live id of a kind, or 0 (an id nothing has) now and then.
    std::uint64_t anyOf(const std::vector<std::uint64_t>& live)
    {
        // An empty list gives 0 before either draw, which also keeps pick from being called with a
        // count of 0. Otherwise one draw in eight gives 0 and the rest choose evenly from the
        // list.
        return live.empty() || pick(8) == 0 ? 0 : live[pick(std::uint32_t(live.size()))];
    }
    // Ids start at 1, so dropping the 0 that anyOf may return leaves the list as it was.
    static void drop(std::vector<std::uint64_t>& live, std::uint64_t id)
    {
        live.erase(std::remove(live.begin(), live.end(), id), live.end());
    }

    void step()
    {
        // Two of the 25 values create a resource, which keeps the lists filled against disposals.
        // Of the values drawn, only 23 has no case of its own and reaches the default.
        switch (pick(25)) {
        case 0:
        case 24: create(); break;
        case 1: uploadTexture(); break;
        case 2: uploadCube(); break;
        case 3: uploadRectangle(); break;
        case 4: uploadVertices(); break;
        case 5: uploadIndices(); break;
        case 6: uploadProgram(); break;
        case 7: dispose(); break;
        case 8: markers(); break;
        case 9:
            add<Cmd_Context3D_clear>([&](auto& c) {
                // The assignments are joined by comma operators, which run from left to right, so
                // the draws reach the fields in a fixed order.
                c.red = unit(), c.green = unit(), c.blue = unit(), c.alpha = unit(), c.depth = unit();
                c.stencil = std::int32_t(pick(256)), c.mask = pick(8);
            });
            break;
        case 10: add<Cmd_Context3D_setBlendFactors>([&](auto& c) { c.sourceFactor = std::int32_t(pick(10)), c.destFactor = std::int32_t(pick(10)); }); break;
        case 11: add<Cmd_Context3D_setColorMask>([&](auto& c) { c.red = pick(2), c.green = pick(2), c.blue = pick(2), c.alpha = pick(2); }); break;
        case 12: add<Cmd_Context3D_setCulling>([&](auto& c) { c.triangleFaceToCull = std::int32_t(pick(4)); }); break;
        case 13: add<Cmd_Context3D_setDepthTest>([&](auto& c) { c.depthMask = pick(2), c.passCompareMode = std::int32_t(pick(8)); }); break;
        case 14: add<Cmd_Context3D_setProgram>([&](auto& c) { c.program = anyOf(programs_); }); break;
        case 15: constants(); break;
        case 16: renderTarget(); break;
        case 17:
            add<Cmd_Context3D_setSamplerStateAt>([&](auto& c) {
                c.sampler = pick(8), c.wrap = std::int32_t(pick(2)), c.filter = std::int32_t(pick(2)), c.mipfilter = std::int32_t(pick(3));
            });
            break;
        case 18:
            add<Cmd_Context3D_setScissorRectangle>([&](auto& c) {
                // Corners run from -4 to 35 against a back buffer of 32 by 32, so a rectangle can
                // start outside it on either side. Sizes run from 0 to 19, so empty rectangles
                // occur too.
                c.x = std::int32_t(pick(40)) - 4, c.y = std::int32_t(pick(40)) - 4, c.w = std::int32_t(pick(20)), c.h = std::int32_t(pick(20));
            });
            break;
        case 19:
            // One step sets the actions of a face and then the reference value and masks, so these
            // two calls always arrive as a pair.
            add<Cmd_Context3D_setStencilActions>([&](auto& c) {
                c.triangleFace = std::int32_t(pick(4)), c.compareMode = std::int32_t(pick(8));
                c.actionOnBothPass = std::int32_t(pick(8)), c.actionOnDepthFail = std::int32_t(pick(8));
                c.actionOnDepthPassStencilFail = std::int32_t(pick(8));
            });
            add<Cmd_Context3D_setStencilReferenceValue>([&](auto& c) { c.referenceValue = pick(256), c.readMask = pick(256), c.writeMask = pick(256); });
            break;
        // Chooses the kind first and then an id of that kind, so a sampler can change between a 2D
        // texture, a cube texture and nothing. Rectangle textures are not bound by this stream.
        case 20: add<Cmd_Context3D_setTextureAt>([&](auto& c) { c.sampler = std::int32_t(pick(8)), c.texture = anyOf(pick(2) ? textures_ : cubes_); }); break;
        case 21:
            add<Cmd_Context3D_setVertexBufferAt>([&](auto& c) {
                // The buffer may be 0 while offset and format are still drawn, which leaves a
                // stream with settings but no buffer; stateText allows for that. The format is one
                // of 16, 17, 32, 33, 48, 49, 64 and 65.
                c.index = std::int32_t(pick(8)), c.buffer = anyOf(vertexBuffers_), c.bufferOffset = std::int32_t(pick(4));
                c.format = std::int32_t(16 * (1 + pick(4)) + pick(2));
            });
            break;
        case 22: add<Cmd_Context3D_drawTriangles>([&](auto& c) { c.indexBufferId = anyOf(indexBuffers_), c.numTriangles = -1; }); break;
        default:
            add<Cmd_Context3D_present>({});
            add<Cmd_Context3D_drawToBitmapData>({});
            break;
        }
    }

    void create()
    {
        // Taken before the kind is chosen, so a vertex buffer, index buffer or program uses up a
        // texture number as well. The three texture kinds share this counter: if texture 1 is
        // followed by a vertex buffer, the next cube texture can be 3 at the earliest. An id
        // therefore never names two textures of different kinds.
        const std::uint64_t texture = ++textureNumbers_;
        switch (pick(6)) {
        case 0:
            add<Cmd_Context3D_createTexture>([&](auto& c) {
                c.resultId = texture, c.width = 8, c.height = 4, c.format = 1, c.optimizeForRenderToTexture = pick(2);
            });
            textures_.push_back(texture);
            break;
        case 1:
            add<Cmd_Context3D_createCubeTexture>([&](auto& c) { c.resultId = texture, c.size = 4, c.format = 1, c.optimizeForRenderToTexture = pick(2); });
            cubes_.push_back(texture);
            break;
        case 2:
            add<Cmd_Context3D_createRectangleTexture>([&](auto& c) { c.resultId = texture, c.width = 6, c.height = 3, c.format = 1; });
            rectangles_.push_back(texture);
            break;
        case 3:
            // The counter goes up inside the fill, which add has run by the time the next line
            // stores the new number. Sixteen vertices of four 32-bit words make 16 bytes per
            // vertex, the stride that uploadVertices relies on.
            add<Cmd_Context3D_createVertexBuffer>([&](auto& c) { c.resultId = ++vertexNumbers_, c.numVertices = 16, c.data32PerVertex = 4; });
            vertexBuffers_.push_back(vertexNumbers_);
            break;
        case 4:
            // Twelve indices is the bound that uploadIndices keeps its ranges within.
            add<Cmd_Context3D_createIndexBuffer>([&](auto& c) { c.resultId = ++indexNumbers_, c.numIndices = 12; });
            indexBuffers_.push_back(indexNumbers_);
            break;
        default:
            add<Cmd_Context3D_createProgram>([&](auto& c) { c.resultId = ++programNumbers_; });
            programs_.push_back(programNumbers_);
            break;
        }
    }

    // Whole levels: a texture keeps only the latest upload of each.
    void uploadTexture()
    {
        // Levels 0 to 2 of an 8 by 4 texture are 8x4, 4x2 and 2x1. At four bytes per pixel the
        // payloads are 128, 32 and 8 bytes. These sizes must follow the ones in create.
        const std::uint32_t level = pick(3);
        const std::int32_t width = std::max(1, 8 >> level), height = std::max(1, 4 >> level);
        const auto data = bytes(std::size_t(width * height * 4));
        add<Cmd_Texture3D_upload>([&](auto& c) {
            c.textureId = anyOf(textures_), c.miplevel = level, c.format = 1, c.srcw = width, c.srch = height;
            c.srcdataAssign(payload(data), byteCount(data));
        });
    }

    void uploadCube()
    {
        // Sides of 4, 2 and 1 pixels for levels 0 to 2, so 64, 16 or 4 bytes. Each call fills one
        // level of one face, which leaves the other faces with what earlier uploads gave them.
        const std::uint32_t level = pick(3);
        const std::int32_t side = std::max(1, 4 >> level);
        const auto data = bytes(std::size_t(side * side * 4));
        add<Cmd_CubeTexture3D_upload>([&](auto& c) {
            c.textureId = anyOf(cubes_), c.side = pick(6), c.miplevel = level, c.format = 1, c.srcw = c.srch = side;
            c.srcdataAssign(payload(data), byteCount(data));
        });
    }

    void uploadRectangle()
    {
        // The full 6 by 3 pixels that create gives a rectangle texture, so a later upload replaces
        // an earlier one entirely.
        const auto data = bytes(6 * 3 * 4);
        add<Cmd_RectangleTexture3D_upload>([&](auto& c) {
            c.textureId = anyOf(rectangles_), c.srcw = 6, c.srch = 3, c.srcdataAssign(payload(data), byteCount(data));
        });
    }

    void uploadVertices()
    {
        // The count is drawn from what is left after the first vertex, so a range never passes the
        // 16 vertices of a buffer. With first at 14, the count is 1 or 2. Ranges often overlap in
        // part, which is what makes earlier uploads partly replaced.
        const std::uint32_t first = pick(16), count = 1 + pick(16 - first);
        if (pick(2)) {
            const auto data = bytes(std::size_t(count) * 16);
            add<Cmd_VertexBuffer3D_upload>([&](auto& c) {
                // The field contextId takes the id of the vertex buffer here; the double variant
                // below has it in vertexBufferId.
                c.contextId = anyOf(vertexBuffers_), c.startVertex = first, c.numVertices = count, c.bytesPerVertex = 16;
                c.srcAssign(payload(data), byteCount(data));
            });
            return;
        }
        std::vector<double> values(std::size_t(count) * 4);
        // Eighths from 0 to 63.875 are exact in float as well as in double, so narrowing them to
        // float loses nothing.
        for (double& value : values)
            value = double(pick(512)) / 8;
        add<Cmd_VertexBuffer3D_uploadDouble>([&](auto& c) {
            c.vertexBufferId = anyOf(vertexBuffers_), c.startVertex = std::int32_t(first), c.numVertices = std::int32_t(count);
            c.sourceAssign(payload(values), byteCount(values));
        });
    }

    void uploadIndices()
    {
        // Kept inside the 12 indices of a buffer in the same way: first at 11 leaves a count of 1.
        const std::int32_t first = std::int32_t(pick(12)), count = 1 + std::int32_t(pick(12 - std::uint32_t(first)));
        if (pick(2)) {
            std::vector<std::uint16_t> indices(static_cast<std::size_t>(count));
            for (std::uint16_t& index : indices)
                index = std::uint16_t(pick(16));
            add<Cmd_IndexBuffer3D_upload16>([&](auto& c) {
                c.indexBufferId = anyOf(indexBuffers_), c.startOffset = first, c.count = count;
                c.sourceAssign(payload(indices), byteCount(indices));
            });
            return;
        }
        std::vector<std::uint32_t> indices(static_cast<std::size_t>(count));
        // About one index in four lies between 70000 and 70015, which 16 bits cannot hold, so the
        // 32-bit upload also carries values that the 16-bit one never can.
        for (std::uint32_t& index : indices)
            index = pick(4) ? pick(16) : 70000 + pick(16);
        add<Cmd_IndexBuffer3D_upload32>([&](auto& c) {
            c.indexBufferId = anyOf(indexBuffers_), c.startOffset = first, c.count = count;
            c.sourceAssign(payload(indices), byteCount(indices));
        });
    }

    void uploadProgram()
    {
        // The programs differ in the samplers they declare: none, sampler 0, or samplers 1 and 3.
        // One declaration carries ignoresampler. Changing between them changes which sampler words
        // samplerWords compares in full.
        static const char* const fragments[] = {"mov oc, v0",
            "tex ft0, v0, fs0 <2d, rgba, linear, miplinear, repeat>\nmov oc, ft0",
            "tex ft0, v0, fs1 <2d, rgba, nearest, mipnone, clamp, ignoresampler>\ntex ft1, v0, fs3 <cube, rgba, linear>\nadd oc, ft0, ft1"};
        const char* fragment = fragments[pick(3)];
        const std::uint64_t id = anyOf(programs_);
        add<Cmd_Program3D_upload>([&](auto& c) { fillProgram(c, id, "mov op, va0\nmov v0, va1", fragment); });
    }

    void dispose()
    {
        // In each case the id leaves its list as the command is added, so no later step picks it,
        // and since the counters only go up it is not made again either. An id of 0 still adds a
        // dispose command, one that names no resource. A disposed resource may still be set in the
        // render state.
        switch (pick(6)) {
        case 0: { const std::uint64_t id = anyOf(textures_); drop(textures_, id); add<Cmd_Texture3D_dispose>([&](auto& c) { c.textureId = id; }); break; }
        case 1: { const std::uint64_t id = anyOf(cubes_); drop(cubes_, id); add<Cmd_CubeTexture3D_dispose>([&](auto& c) { c.textureId = id; }); break; }
        case 2: { const std::uint64_t id = anyOf(rectangles_); drop(rectangles_, id); add<Cmd_RectangleTexture3D_dispose>([&](auto& c) { c.textureId = id; }); break; }
        case 3: { const std::uint64_t id = anyOf(vertexBuffers_); drop(vertexBuffers_, id); add<Cmd_VertexBuffer3D_dispose>([&](auto& c) { c.vertexBufferId = id; }); break; }
        case 4: { const std::uint64_t id = anyOf(indexBuffers_); drop(indexBuffers_, id); add<Cmd_IndexBuffer3D_dispose>([&](auto& c) { c.indexBufferId = id; }); break; }
        default: { const std::uint64_t id = anyOf(programs_); drop(programs_, id); add<Cmd_Program3D_dispose>([&](auto& c) { c.programId = id; }); break; }
        }
    }

    void markers()
    {
        if (pick(2)) {
            // Drawn once, outside the fills, so that the begin and end markers name the same
            // texture.
            const std::uint64_t id = anyOf(textures_);
            add<Cmd_Texture3D_beginFullUpload>([&](auto& c) { c.textureId = id; });
            add<Cmd_Texture3D_endFullUpload>([&](auto& c) { c.textureId = id; });
        } else {
            const std::uint64_t id = anyOf(cubes_);
            add<Cmd_CubeTexture3D_beginFullUpload>([&](auto& c) { c.textureId = id; });
            add<Cmd_CubeTexture3D_endFullUpload>([&](auto& c) { c.textureId = id; });
        }
    }

    void constants()
    {
        // The first register is limited so that three registers still fit. For type 1 the last one
        // is at most 25 + 2 = 27, and for type 0 at most 125 + 2 = 127, the ends of the 28
        // fragment and 128 vertex registers.
        const std::int32_t registers = 1 + std::int32_t(pick(3)), type = std::int32_t(pick(2));
        const std::int32_t first = std::int32_t(pick(type ? 26 : 126));
        if (pick(2)) {
            std::vector<float> values(std::size_t(registers) * 4);
            for (float& value : values)
                value = unit();
            add<Cmd_Context3D_setProgramConstants>([&](auto& c) {
                c.programType = type, c.firstRegister = first, c.numRegisters = registers, c.dataAssign(payload(values), byteCount(values));
            });
            return;
        }
        std::vector<double> values(std::size_t(registers) * 4);
        // Each value is a float widened to double, so converting it back to float gives the same
        // bits as before.
        for (double& value : values)
            value = unit();
        add<Cmd_Context3D_setProgramConstantsDouble>([&](auto& c) {
            c.programType = type, c.firstRegister = std::uint32_t(first), c.numRegisters = std::uint32_t(registers);
            c.dataAssign(payload(values), byteCount(values));
        });
    }

    // A texture or cube face becomes the target, or the back buffer does again.
    void renderTarget()
    {
        // Two calls in three go to the back buffer. The others name a texture or cube, though
        // anyOf can still turn that into 0.
        const std::uint64_t texture = pick(3) ? 0 : anyOf(pick(2) ? textures_ : cubes_);
        // The id stays in the set after the target changes or the texture is disposed of, because
        // whatever was drawn into it once keeps its contents out of the comparison.
        if (texture)
            renderTargets_.insert(texture);
        add<Cmd_Context3D_setRenderToTexture>([&](auto& c) {
            c.texture = texture, c.enableDepthAndStencil = pick(2), c.surfaceSelector = pick(6);
        });
    }

    std::mt19937 random_;
    // Owns the commands. The test passes raw pointers to them around, so the stream must outlive
    // those uses.
    std::vector<std::unique_ptr<Command3D>> commands_;
    std::set<std::uint64_t> renderTargets_;
    // Ids made and not yet disposed of, by kind.
    std::vector<std::uint64_t> textures_, cubes_, rectangles_, vertexBuffers_, indexBuffers_, programs_;
    // The last number given out of each sequence. Counting up before use makes the first id 1 and
    // leaves 0 to mean no resource.
    std::uint64_t textureNumbers_ = 0, vertexNumbers_ = 0, indexNumbers_ = 0, programNumbers_ = 0;
};

void replayAll(const std::vector<Command3D*>& commands, ReplayContext& context)
{
    // The parameter named commands does not hide the namespace in the call below: a name followed
    // by :: is looked up among namespaces and types, not variables.
    for (Command3D* command : commands)
        commands::testing::replayed(*command, context);
}

// Takes over the caller's reference and releases it after reading, so a surface must not be used
// again through that reference. A null surface gives no bytes and needs no release.
std::vector<std::uint8_t> surfaceBytes(IDirect3DDevice9& device, IDirect3DSurface9* surface)
{
    std::vector<std::uint8_t> bytes;
    if (!surface)
        return bytes;
    Context3D::ReadSurface(device, *surface, [&](const Context3D::SurfaceRows& rows) {
        // Copies four bytes for each pixel of a row and steps by the pitch. A pitch can be larger
        // than the row, and the padding bytes could differ between two equal surfaces.
        for (std::uint32_t y = 0; y < rows.rows; ++y)
            bytes.insert(bytes.end(), rows.bits + y * rows.pitch, rows.bits + y * rows.pitch + rows.width * 4);
    });
    surface->Release();
    return bytes;
}

// Every level of every face of a texture, as the device holds them.
std::vector<std::uint8_t> textureBytes(ReplayContext& context, Context3D::BaseTexture* texture)
{
    Context3D::TextureD3D9Access* access = Context3D::AccessD3D9(texture);
    // A texture without access or without a device texture yields no bytes. The device texture has
    // to exist before its levels can be counted and read below.
    if (!access || !access->ensureDeviceTexture())
        return {};
    IDirect3DDevice9& device = *static_cast<Context3D::RenderStageD3D9&>(context.getRenderStage()).direct3DDevice();
    std::vector<std::uint8_t> bytes;
    // Faces run outside and levels inside, so equal textures give their bytes in the same order.
    // Each surface fetched here is released by surfaceBytes.
    for (std::uint32_t face = 0; face < access->faceCount(); ++face)
        for (std::uint32_t level = 0; level < access->deviceState().levels().levelCount(); ++level) {
            const std::vector<std::uint8_t> more = surfaceBytes(device, access->levelSurface(face, level));
            bytes.insert(bytes.end(), more.begin(), more.end());
        }
    return bytes;
}

// The descriptor is passed in empty so that its type can be deduced for both buffer kinds; GetDesc
// then fills the local copy.
template <class Interface, class Desc>
std::vector<std::uint8_t> bufferBytes(Interface* buffer, Desc desc)
{
    void* bits = nullptr;
    // The order matters: a null buffer is ruled out before it is called, and a failure leaves
    // nothing locked, so the early return needs no Unlock. Offset and size of 0 lock the whole
    // buffer.
    if (!buffer || FAILED(buffer->GetDesc(&desc)) || FAILED(buffer->Lock(0, 0, &bits, D3DLOCK_READONLY)))
        return {};
    const auto* from = static_cast<const std::uint8_t*>(bits);
    // Copied before Unlock, after which the locked pointer may no longer be read.
    std::vector<std::uint8_t> bytes(from, from + desc.Size);
    buffer->Unlock();
    return bytes;
}

// The sampler settings of every sampler, and the whole word of each the program declares.
std::vector<std::uint64_t> samplerWords(const ReplayContext& context)
{
    const StateBlock& state = context.getRenderStage().state();
    // False when the set program has no id in the context, as after its disposal. No sampler then
    // counts as declared, and the program pointer is not followed in the loop.
    const bool live = context.getProgramId(state.program.get()) != 0;
    std::vector<std::uint64_t> words;
    for (int i = 0; i < StateBlock::samplers; ++i) {
        const bool declared = live && state.program->fragment.samplerDeclared[i];
        // A declared sampler keeps all 64 bits of its word. For the others the bits outside the
        // settings mask are cleared, so leftovers there do not make the two contexts differ.
        words.push_back(state.samplerWords[i] & (declared ? ~std::uint64_t(0) : Context3D::samplerWord::settingsMask));
    }
    return words;
}

// What the flush writes of the render state, with resources named by their ids; a resource disposed of while
// still set has none, and the flushed state cannot name it.
std::string stateText(const ReplayContext& context)
{
    // Resources are separate objects in the two contexts, so pointers could never match; ids can.
    // The casts to int keep narrow fields from printing as characters.
    const StateBlock& s = context.getRenderStage().state();
    std::ostringstream text;
    text << "back buffer " << s.backBuffer.width << "x" << s.backBuffer.height << " aa " << int(s.backBuffer.antiAlias)
         << " depth " << int(s.backBuffer.depthAndStencil) << "\nclear " << s.clearRed << " " << s.clearGreen << " "
         << s.clearBlue << " " << s.clearAlpha << " " << s.clearDepth << " " << int(s.clearStencil) << " "
         << int(s.clearMask) << "\nscissor " << s.scissorX << " " << s.scissorY << " " << s.scissorWidth << " "
         << s.scissorHeight << "\nprogram " << context.getProgramId(s.program.get()) << "\n";
    const std::vector<std::uint64_t> words = samplerWords(context);
    // The stream stays in hex until told otherwise, so it is set back to decimal after each word;
    // the numbers that follow would else print in hex.
    for (int i = 0; i < StateBlock::samplers; ++i)
        text << "sampler " << i << " texture " << context.getTextureId(s.textures[i].get()) << " word " << std::hex
             << words[std::size_t(i)] << std::dec << "\n";
    for (const Context3D::VertexStream& stream : s.vertexStreams) {
        const std::uint64_t buffer = context.getVertexBufferId(stream.buffer.get());
        // The format counts only while the buffer has an id. Without one, 0 is written on both
        // sides, whatever format was left on the stream.
        text << "stream " << buffer << " " << stream.byteOffset << " " << (buffer ? stream.format : 0) << "\n";
    }
    text << "blend " << s.blendSource << " " << s.blendDestination << " mask " << int(s.writeMask) << " depth "
         << s.depthCompareMode << " cull " << s.culledFace << "\nstencil " << s.stencilReference << " "
         << s.stencilReadMask << " " << s.stencilWriteMask;
    for (const Context3D::StencilRecord* record : {&s.backStencil, &s.frontStencil})
        text << " | " << record->compareMode << " " << record->actionOnDepthFail << " "
             << record->actionOnDepthPassStencilFail << " " << record->actionOnBothPass;
    text << "\nconstants";
    for (const auto& registers : s.fragmentConstants)
        for (float value : registers)
            text << " " << value;
    for (const auto& registers : s.vertexConstants)
        for (float value : registers)
            text << " " << value;
    return text.str();
}

// Each id of each map, and what the device holds of the resources behind them.
std::vector<std::string> resourcesOf(ReplayContext& context, const std::set<std::uint64_t>& renderTargets)
{
    std::vector<std::string> held;
    const auto note = [&](const char* kind, std::uint64_t id, const std::vector<std::uint8_t>& bytes) {
        // The bytes go into the string by iterator, so zero bytes are kept and compared like any
        // others.
        held.push_back(std::string(kind) + " " + std::to_string(id) + " " + std::string(bytes.begin(), bytes.end()));
    };
    // About 2 steps in 25 create something, near 64 of the 800, so ids up to 200 leave ample room.
    // Raise the limit if the stream grows much longer. An id known to one context and not to the
    // other shows up as an entry too many.
    for (std::uint64_t id = 1; id <= 200; ++id) {
        if (Context3D::Program* program = context.getProgram(id))
            note("program", id, {std::uint8_t(program->fragment.samplerDeclared[0])});
        if (auto* buffer = dynamic_cast<Context3D::VertexBufferD3D9*>(context.getVertexBuffer(id)))
            note("vertex buffer", id, bufferBytes(buffer->deviceBuffer(), D3DVERTEXBUFFER_DESC{}));
        if (auto* buffer = dynamic_cast<Context3D::IndexBufferD3D9*>(context.getIndexBuffer(id))) {
            note("index buffer", id, bufferBytes(buffer->deviceBuffer(), D3DINDEXBUFFER_DESC{}));
            // Extends the entry that note has just added, so it must follow that call directly.
            held.back() += " " + std::to_string(buffer->smallestIndex()) + "-" + std::to_string(buffer->largestIndex());
        }
        // The casts give the three pointers one common type for the list. A render target is noted
        // with its id but no contents, so its existence is still compared.
        for (Context3D::BaseTexture* texture : {static_cast<Context3D::BaseTexture*>(context.getTexture(id)),
                 static_cast<Context3D::BaseTexture*>(context.getCubeTexture(id)),
                 static_cast<Context3D::BaseTexture*>(context.getRectangleTexture(id))})
            if (texture)
                note("texture", id, renderTargets.count(id) ? std::vector<std::uint8_t>{} : textureBytes(context, texture));
    }
    return held;
}

TEST(CollapsedState, TheFlushedSequenceRebuildsWhatTheWholeStreamLeaves)
{
    // Fixed seeds keep the test repeatable.
    for (const unsigned seed : {1u, 2u, 3u}) {
        const SeededStream stream(seed);
        // Borrowed pointers; the stream above owns the commands and lives to the end of this pass.
        std::vector<Command3D*> whole;
        for (const auto& command : stream.commands())
            whole.push_back(command.get());
        ReplayContext full(17);
        replayAll(whole, full);

        // Declared outside the block so that it outlives the collapser. The commands it received
        // are replayed after the collapser is gone, so they may not depend on it.
        testing::RecordingHost host;
        {
            // Given the same version as both replay contexts, since the version affects the checks
            // a context makes.
            const std::unique_ptr<IThreeDCollapser> collapser = IThreeDCollapser::create(17, host);
            for (Command3D* command : whole)
                collapser->addCommand(command);
            collapser->flush();
        }
        ReplayContext collapsed(17);
        replayAll(host.received, collapsed);

        EXPECT_EQ(stateText(collapsed), stateText(full)) << "seed " << seed;
        EXPECT_EQ(resourcesOf(collapsed, stream.renderTargets()), resourcesOf(full, stream.renderTargets()))
            << "seed " << seed;
        // Without this a collapser that passed every command through unchanged would satisfy the
        // two comparisons above.
        EXPECT_LT(host.received.size(), whole.size()) << "seed " << seed;
    }
}

}
}
