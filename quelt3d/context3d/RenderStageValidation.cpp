// The checks of the pipeline state before a draw, in the order their codes are reported.
#include "quelt3d/context3d/RenderStage.h"

#include "quelt3d/context3d/RenderStageErrors.h"
#include "quelt3d/context3d/TextureFormats.h"

namespace quelt3d::Context3D {

namespace {

// Decides whether the state block can be cleared or drawn with, and reports the first rule it
// breaks. validateDrawState runs the checks in a fixed order: target and draw range, samplers,
// streams, scissor. The later ones dereference the program and index buffer that the earlier ones
// have proved present, so the order matters for more than the code reported. Each refusal goes
// through fail, where onError settles how the caller learns of it.
constexpr std::int32_t largestDrawValue = 16777215;

// The null test comes first because the other two dereference the resource. One made by another
// stage is refused like a missing one.
template <class R>
bool isLiveOn(const ResourceRef<R>& resource, const RenderStage& stage)
{
    return resource && resource->isValid() && resource->belongsTo(stage);
}

// Reads four bits starting at the given shift: nibble(0x5300, 8) is 3.
unsigned nibble(std::uint64_t word, int shift)
{
    return unsigned(word >> shift) & 0xf;
}

std::int64_t elementBytes(std::int32_t format)
{
    switch (format) {
    case 16: return 4;
    case 32: return 8;
    case 48: return 12;
    case 64: return 16;
    case 65: return 4;
    // An unknown format counts as 0 bytes, so validateStreams then tests only where the element
    // starts.
    default: return 0;
    }
}

}

bool RenderStage::validateDrawState(const StateBlock& state, OnError onError) const
{
    // Required even when a texture is the target.
    if (state.backBuffer.width == 0 || state.backBuffer.height == 0)
        return fail(onError, errors::backBufferNotConfigured);
    if (const BaseTexture* target = state.renderTexture.texture.get()) {
        const TextureFormatInfo* info = textureFormatInfo(target->recordedFormat());
        if (!info || !info->renderable)
            return fail(onError, errors::renderTargetNotRenderable);
    }
    // A clear uses no program, buffers or samplers, so it stops here.
    if (state.pendingOperation == pendingClear)
        return true;
    return validateTargetAndDraw(state, onError) && validateSamplers(state, onError)
        && validateStreams(state, onError) && validateScissor(state, onError);
}

bool RenderStage::validateTargetAndDraw(const StateBlock& state, OnError onError) const
{
    const BaseTexture* target = state.renderTexture.texture.get();
    if (!target) {
        // Every needed part must have been cleared, not just one: with depth and stencil present,
        // a clear of colour alone is not enough. A texture target skips this test.
        const std::uint8_t needed = state.backBuffer.depthAndStencil
            ? clearedColor | clearedDepth | clearedStencil : clearedColor;
        if ((clearedBackBuffer_ & needed) != needed)
            return fail(onError, errors::targetNotCleared);
    }
    if (!isLiveOn(state.program, *this))
        return fail(onError, errors::programMissing);
    if (!isLiveOn(state.indexBuffer, *this))
        return fail(onError, errors::indexBufferMissing);
    // A triangle count of -1 is let through; the index test below then compares firstIndex - 3.
    if (state.firstIndex < 0 || state.triangleCount < -1 || state.firstIndex > largestDrawValue
        || state.triangleCount > largestDrawValue)
        return fail(onError, errors::drawTooLarge);
    if (!state.indexBuffer->hasDeviceBuffer())
        return fail(onError, errors::indexBufferMissing);
    // The end of the range may equal the index count: from index 6, 10 triangles end at 36, which
    // fits 36 indices but not 35.
    if (std::int64_t{state.firstIndex} + 3 * std::int64_t{state.triangleCount} > state.indexBuffer->indexCount())
        return fail(onError, errors::drawBeyondIndexBuffer);
    if (target) {
        if (target->isStreaming())
            return fail(onError, errors::renderTargetStreaming);
        // Compares identity, so the target is refused in any sampler slot, whichever face is being
        // drawn.
        for (const auto& texture : state.textures)
            if (texture.get() == target)
                return fail(onError, errors::renderTargetSampled);
    }
    return true;
}

bool RenderStage::validateSamplers(const StateBlock& state, OnError onError) const
{
    const ProgramDeclarations& declared = state.program->fragment;
    // This pass covers all slots before any sampler is examined closely, so a dead texture in the
    // last slot is reported ahead of a mismatch in the first.
    for (int i = 0; i < StateBlock::samplers; ++i) {
        if (!state.textures[i])
            continue;
        if (!isLiveOn(state.textures[i], *this))
            return fail(onError, errors::textureNotValid);
        if (!declared.samplerDeclared[i])
            return fail(onError, errors::samplerNotDeclared);
    }
    for (int i = 0; i < StateBlock::samplers; ++i) {
        // Where fail raises, checkSampler has already raised its own code. samplerMismatch then
        // covers the cases where it returns false without one: an unknown kind of texture, or a
        // read mode that differs while checkFlags_[3] is off.
        if (!checkSampler(state, i, onError))
            return fail(onError, errors::samplerMismatch);
        const BaseTexture* texture = state.textures[i].get();
        if (!texture)
            continue;
        const bool mipSampled = nibble(state.samplerWords[i], samplerWord::mipFilterShift) != 0;
        // A streaming texture that still lacks level 0 can be sampled only through its smaller
        // levels, so a mip filter must be set.
        if (texture->isStreaming() && texture->lowestUploadedLevel() > 0 && !mipSampled)
            return fail(onError, errors::streamingBaseLevelMissing);
        if (!texture->isComplete(mipSampled))
            return fail(onError, errors::textureIncomplete);
    }
    // One texture in two slots must have the same bits from 24 upwards, while the low 24 may
    // differ: 0x01000005 agrees with 0x01000007 but not with 0x02000005. Each pair is compared
    // once.
    for (int i = 0; i < StateBlock::samplers; ++i)
        for (int j = i + 1; j < StateBlock::samplers; ++j)
            if (state.textures[i] && state.textures[i].get() == state.textures[j].get()
                && (state.samplerWords[i] >> 24) != (state.samplerWords[j] >> 24))
                return fail(onError, errors::samplerSettingsDiffer);
    return true;
}

bool RenderStage::checkSampler(const StateBlock& state, int sampler, OnError onError) const
{
    using namespace samplerWord;
    // A sampler the program does not declare passes here; a texture set in such a slot is refused
    // by validateSamplers.
    if (!state.program || !state.program->fragment.samplerDeclared[sampler])
        return true;
    const ResourceRef<BaseTexture>& texture = state.textures[sampler];
    if (!isLiveOn(texture, *this))
        return fail(onError, errors::samplerWithoutTexture);
    const std::uint64_t word = state.samplerWords[sampler];
    // The low half of this byte is the read mode and the rest the dimension: 18 (0x12) is a cube
    // sampler with read mode 2. Values above 31 are neither kind, so no texture matches them.
    const unsigned declaration = unsigned(word >> declarationShift) & 0xff;
    const bool twoDimensional = declaration <= 15;
    const bool cube = declaration >= 16 && declaration <= 31;
    const bool clamped = nibble(word, wrapShift) == 0;
    switch (texture->kind()) {
    case textureResource:
        if (!twoDimensional)
            return fail(onError, errors::samplerDimensionMismatch);
        break;
    case cubeTextureResource:
        if (!cube)
            return fail(onError, errors::samplerDimensionMismatch);
        if (!clamped)
            return fail(onError, errors::samplerWrapNotClamp);
        break;
    case rectangleTextureResource:
        if (!twoDimensional)
            return fail(onError, errors::samplerDimensionMismatch);
        if (nibble(word, mipFilterShift) != 0 || ((word >> lodBiasShift) & 0xff) != 0)
            return fail(onError, errors::rectangleSamplerMipmapped);
        if (!clamped)
            return fail(onError, errors::samplerWrapNotClamp);
        break;
    default:
        // A kind without rules of its own is refused with no code.
        return false;
    }
    if (checkFlags_[0]) {
        const TextureFormatInfo* info = textureFormatInfo(texture->recordedFormat());
        if (!info || info->samplerReadMode != (declaration & 0xf))
            return checkFlags_[3] ? fail(onError, errors::samplerReadModeMismatch) : false;
    }
    return true;
}

bool RenderStage::validateStreams(const StateBlock& state, OnError onError) const
{
    // Slots must agree both ways: one the program reads needs a buffer, and one with a buffer must
    // be read.
    const ProgramDeclarations& vertex = state.program->vertex;
    const IndexBuffer& indices = *state.indexBuffer;
    for (int i = 0; i < StateBlock::streams; ++i) {
        const VertexStream& stream = state.vertexStreams[i];
        if (!stream.buffer) {
            if (vertex.streamRead[i])
                return fail(onError, errors::streamMissing);
            continue;
        }
        if (!vertex.streamRead[i])
            return fail(onError, errors::streamNotRead);
        if (!isLiveOn(stream.buffer, *this))
            return fail(onError, errors::vertexBufferNotValid);
        const VertexBuffer& buffer = *stream.buffer;
        // The largest index of the whole buffer counts, whatever range is drawn: index 99 needs
        // 100 vertices.
        if (indices.hasIndices() && std::int64_t{indices.largestIndex()} >= buffer.vertexCount())
            return fail(onError, errors::vertexBufferTooShort);
        if (!buffer.hasDeviceBuffer())
            return fail(onError, errors::vertexBufferNotValid);
        // The element must end inside the vertex. With 5 words, or 20 bytes, format 48 fits at
        // offset 8 and fails at 12.
        if (stream.byteOffset < 0
            || stream.byteOffset + elementBytes(stream.format) > std::int64_t{buffer.wordsPerVertex()} * 4)
            return fail(onError, errors::streamBeyondVertex);
    }
    return true;
}

bool RenderStage::validateScissor(const StateBlock& state, OnError onError) const
{
    // A scissor with a side of zero or less is not tested here.
    if (state.scissorWidth > 0 && state.scissorHeight > 0) {
        const ActiveTarget& target = state.target;
        const std::int64_t x = state.scissorX, y = state.scissorY;
        // At least one pixel must overlap: at x = -10 a width of 10 ends at 0 and fails, while 11
        // passes. The 64-bit x and y keep the sums from wrapping.
        if (!(x + state.scissorWidth > 0 && x < target.width && y + state.scissorHeight > 0 && y < target.height))
            return fail(onError, errors::scissorOutsideTarget);
    }
    return true;
}

}
