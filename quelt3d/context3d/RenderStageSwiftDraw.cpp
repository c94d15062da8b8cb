// The software render stage's clears and draws: the target, then every state the draw reads.
#include "quelt3d/context3d/DrawStatesD3D9.h"
#include "quelt3d/context3d/KitSetup.h"
#include "quelt3d/context3d/RenderStageSwift.h"
#include "quelt3d/context3d/ResourcesSwift.h"
#include "quelt3d/context3d/TargetShape.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace quelt3d::Context3D {

// Carries out the pending operation of the state block, a clear or a draw, on the software device.
// The state is validated first, and the helpers rely on that when they cast and dereference the
// program and buffers. bindTargets then makes the right target current, after which clearTarget
// fills it or draw sets the program, render states, samplers, streams, indices and constants
// before it draws. Targets and vertex declarations are kept between calls and reused while they
// still match.
bool RenderStageSwift::execute()
{
    const StateBlock& s = state();
    if (!validateDrawState(s, OnError::returnFalse))
        return false;
    const bool clearing = s.pendingOperation == pendingClear;
    // Tested before the device, so an operation with nothing to do succeeds even on a stage whose
    // device was never made.
    if (clearing ? s.clearMask == 0 : DrawsNothing(s))
        return true;
    if (!device_)
        return false;
    device_->beginScene();
    if (!bindTargets())
        return false;
    return clearing ? clearTarget() : draw();
}

// A target is made again when the shape it is drawn at changes, and bound when the other was.
bool RenderStageSwift::bindTargets()
{
    const StateBlock& s = state();
    const BaseTexture* texture = s.renderTexture.texture.get();
    // A reference to the member itself, so a target made below replaces the one the stage keeps.
    std::unique_ptr<sw::RenderTarget>& target = texture ? textureTarget_ : backBuffer_;
    const TargetShape shape = ActiveTargetShape(s);
    if (!target || target->width() != shape.width || target->height() != shape.height
        || target->samples() != shape.antiAlias || target->hasDepthStencil() != shape.depthAndStencil
        || target->format() != shape.format) {
        // The assignment below destroys the old target, and a later one could be given the same
        // address. A stale pointer would then compare equal and the new target would never be
        // bound.
        boundTarget_ = nullptr;
        target = device_->createRenderTarget(shape.width, shape.height, shape.antiAlias, shape.format,
            shape.depthAndStencil);
        if (!target)
            return false;
    }
    if (boundTarget_ != target.get()) {
        if (!device_->setRenderTarget(*target))
            return false;
        device_->setViewport(shape.width, shape.height);
        // Recorded only after the device accepted the target, so a failed binding is tried again
        // on the next call.
        boundTarget_ = target.get();
    }
    // Clears count as well as draws: resolveRenderTexture copies the target only into the texture
    // marked here.
    if (texture)
        drawnTexture_ = texture;
    return true;
}

bool RenderStageSwift::clearTarget()
{
    const StateBlock& s = state();
    // The scissor left by an earlier draw would otherwise limit the clear to its rectangle.
    device_->setScissor(nullptr);
    const DWORD flags = ClearFlags(s);
    return flags == 0 || device_->clear(flags, ClearColour(s), s.clearDepth, s.clearStencil);
}

bool RenderStageSwift::draw()
{
    const StateBlock& s = state();
    if (!bindProgram())
        return false;
    WriteDrawStates(s, [this](D3DRENDERSTATETYPE state, DWORD value) { device_->setRenderState(state, value); });
    bindSamplers();
    std::uint32_t vertexCount = 0;
    if (!bindStreams(vertexCount))
        return false;
    // The cast needs no null test because validateTargetAndDraw has refused a missing index
    // buffer.
    const sw::IndexBuffer* indices = static_cast<IndexBufferSwift*>(s.indexBuffer.get())->kitBuffer();
    if (!indices)
        return false;
    device_->setIndices(*indices);
    device_->setPixelConstants(0, s.fragmentConstants[0], StateBlock::fragmentRegisters);
    // This write follows the one in bindProgram, so the half-pixel correction survives only if its
    // register lies at or beyond StateBlock::vertexRegisters.
    device_->setVertexConstants(0, s.vertexConstants[0], StateBlock::vertexRegisters);
    const RECT scissor = ClippedScissor(s);
    // Null is passed when no scissor applies, so that the rectangle of an earlier draw does not
    // stay in force.
    device_->setScissor(ScissorTested(s) ? &scissor : nullptr);
    return device_->drawTriangles(vertexCount, std::uint32_t(s.firstIndex), std::uint32_t(s.triangleCount));
}

// The shader, and the half-pixel correction the translated vertex shader applies.
bool RenderStageSwift::bindProgram()
{
    const StateBlock& s = state();
    const auto* program = static_cast<const ProgramSwift*>(s.program.get());
    shaders::IShader* shader = program->shader();
    if (!shader || !shader->bind())
        return false;
    // Clip space is 2 units across, so half a pixel is 1 / width. An 800 by 600 target gives
    // -0.00125 and about 0.00167, a shift to the left and up.
    const float halfPixel[4] = {-1.0f / float(s.target.width), 1.0f / float(s.target.height), 0.0f, 0.0f};
    device_->setVertexConstants(program->halfPixelRegister(), halfPixel, 1);
    return true;
}

// A texture is bound where the program's operand is a sampler of the texture's dimension; sampled with mipmaps,
// its levels first follow what was rendered into it.
void RenderStageSwift::bindSamplers()
{
    for (std::uint32_t i = 0; i < StateBlock::samplers; ++i) {
        BaseTexture* texture = state().textures[i].get();
        TextureSwiftAccess* access = AccessSwift(texture);
        const std::optional<APEX::Sampler> sampler =
            access ? KitSampler(*texture, state().samplerWords[i]) : std::nullopt;
        if (sampler && sampler->mipFilter != APEX::MipFilter::none)
            access->refreshMips();
        // A slot without a usable sampler is set to null, so a texture from an earlier draw does
        // not stay bound.
        device_->setTexture(i, sampler ? access->kitTexture() : nullptr);
        if (sampler)
            device_->setSampler(i, *sampler);
    }
}

// One stream per buffer, however many slots read it; the buffer with the fewest vertices bounds the draw.
bool RenderStageSwift::bindStreams(std::uint32_t& vertexCount)
{
    std::vector<const VertexBufferSwift*> buffers;
    std::vector<APEX::Element> elements;
    vertexCount = std::numeric_limits<std::uint32_t>::max();
    for (int i = 0; i < StateBlock::streams; ++i) {
        const VertexStream& stream = state().vertexStreams[i];
        if (!stream.buffer)
            continue;
        const auto* buffer = static_cast<const VertexBufferSwift*>(stream.buffer.get());
        const auto found = std::find(buffers.begin(), buffers.end(), buffer);
        // For a buffer not seen before this equals the current count, which is the place push_back
        // gives it. If slots 0 and 1 read buffer A and slot 3 reads B, the streams are 0, 0 and 1;
        // with 100 and 80 vertices the draw is bounded by 80.
        const auto index = std::size_t(found - buffers.begin());
        if (found == buffers.end()) {
            buffers.push_back(buffer);
            device_->setStream(std::uint32_t(index), buffer->kitBuffer(), buffer->stride());
            vertexCount = std::min(vertexCount, std::uint32_t(buffer->vertexCount()));
        }
        elements.push_back({std::uint8_t(index), std::uint16_t(stream.byteOffset), KitElementType(stream.format),
            std::uint8_t(i)});
    }
    // Without buffers the starting maximum would otherwise be left as the vertex count.
    if (buffers.empty())
        vertexCount = 0;
    // Five bytes describe each element, with the offset split in two: 300 becomes 0x2c and 0x01.
    // Equal layouts thus give equal keys and share one declaration, and zero bytes are kept
    // because the string counts its length.
    std::string key;
    for (const APEX::Element& e : elements)
        key += {char(e.stream), char(e.offset & 0xff), char(e.offset >> 8), char(e.type), char(e.usageIndex)};
    std::unique_ptr<sw::VertexDeclaration>& declaration = declarations_[key];
    if (!declaration)
        declaration = device_->createDeclaration(elements.data(), elements.size());
    if (!declaration) {
        // Looking the key up has already inserted an empty entry, which is removed here. The
        // reference dangles afterwards, so the method must return at once.
        declarations_.erase(key);
        return false;
    }
    device_->setDeclaration(*declaration);
    return true;
}

}
