// Render-stage state changes, resource accounting and frames.
#include "quelt3d/context3d/RenderStage.h"

#include "quelt3d/context3d/RenderStageErrors.h"
#include "quelt3d/context3d/TextureFormats.h"

#include <algorithm>

namespace quelt3d::Context3D {

namespace {

// Keeps a render stage's settings in one state block, which the setters edit and which clear() and
// drawTriangles() submit through execute(). The target is either the back buffer or a bound render
// texture, with separate flags for what has been cleared on each; present() goes by those of the
// back buffer and starts both afresh. Apart from this, resources are charged to an account for
// their kind, and a list of them lets the destructor detach those that remain.
constexpr std::uint64_t mebibytes = 1024 * 1024;
constexpr std::int32_t largestBackBuffer = 16384;

}

// Lets a setter end with one return statement: the code is either thrown as a plain int or dropped
// in favour of false.
bool fail(OnError onError, int code)
{
    if (onError == OnError::raise)
        throw code;
    return false;
}

RenderStage::RenderStage(int backEndKind) : backEndKind_(backEndKind)
{
    const auto limit = [this](int kind, std::uint32_t count, std::uint64_t memory) {
        accounts_[kind].countLimit = count;
        accounts_[kind].memoryLimit = memory;
    };
    limit(textureResource, 4096, 512 * mebibytes);
    limit(cubeTextureResource, 4096, 256 * mebibytes);
    limit(programResource, 4096, 16 * mebibytes);
    limit(indexBufferResource, 4096, 128 * mebibytes);
    limit(vertexBufferResource, 4096, 256 * mebibytes);
    limit(rectangleTextureResource, 4096, 512 * mebibytes);
}

RenderStage::~RenderStage()
{
    // References to bound resources are dropped first, while the list is still intact for anything
    // that untracks itself in response.
    state_ = StateBlock();
    // Moved to a local so that an untrackResource call made during a detach searches the emptied
    // member and cannot disturb this loop. Resources are detached newest first.
    const std::vector<Resource*> remaining = std::move(resources_);
    for (auto resource = remaining.rbegin(); resource != remaining.rend(); ++resource)
        (*resource)->detach();
}

bool RenderStage::configureBackBuffer(std::int32_t width, std::int32_t height, std::int32_t antiAlias,
    bool enableDepthAndStencil, float scale)
{
    BackBuffer& stored = state_.backBuffer;
    // An unchanged setup returns before anything is reset, so what has already been cleared this
    // frame still counts.
    if (stored.width == width && stored.height == height && stored.antiAlias == antiAlias
        && bool(stored.depthAndStencil) == enableDepthAndStencil && stored.scale == scale)
        return true;
    stored = BackBuffer();
    const std::int32_t largest = std::min(maxBackBufferSize(), largestBackBuffer);
    // The unsigned cast covers both ends of the range: -1 becomes 4294967295 and is refused just
    // as 9 is.
    if (width < 32 || height < 32 || width > largest || height > largest || std::uint32_t(antiAlias) > 8)
        return false;
    stored = {width, height, std::uint8_t(enableDepthAndStencil), std::uint8_t(antiAlias), scale};
    // A bound render texture stays the target; releaseRenderTexture() later rebuilds the target
    // from the setup stored here.
    if (!state_.renderTexture.texture)
        state_.target = {width, height, enableDepthAndStencil, scale};
    clearedBackBuffer_ = 0;
    return true;
}

void RenderStage::releaseRenderTexture()
{
    if (!state_.renderTexture.texture)
        return;
    // Must come before the slot is reset, because the resolve takes no argument and the slot is
    // what names the texture.
    resolveRenderTexture();
    state_.renderTexture = RenderTextureSlot();
    const BackBuffer& back = state_.backBuffer;
    state_.target = {back.width, back.height, back.depthAndStencil != 0, back.scale};
}

bool RenderStage::setRenderToTexture(BaseTexture* texture, bool enableDepthAndStencil, std::uint32_t surfaceSelector,
    std::uint32_t, std::uint32_t colorOutputIndex)
{
    if (colorOutputIndex != 0)
        return false;
    if (texture && (!texture->isValid() || !texture->belongsTo(*this) || !canRenderTo(*texture)))
        return false;
    RenderTextureSlot& slot = state_.renderTexture;
    // Binding the same texture with the same settings again is no change, so its cleared flags
    // survive. A null texture matches when the back buffer is already the target.
    if (slot.texture.get() == texture
        && (!texture || (slot.surfaceSelector == surfaceSelector && slot.depthAndStencil == enableDepthAndStencil)))
        return true;
    releaseRenderTexture();
    if (!texture)
        return true;
    const std::int32_t width = texture->width();
    // Cube faces are square, so the width serves as the height.
    const std::int32_t height = texture->kind() == cubeTextureResource ? width : texture->height();
    // The previous texture has been released by now, so a refusal here leaves the back buffer as
    // the target.
    if (width == 0 || height == 0)
        return false;
    slot.texture = ResourceRef<BaseTexture>(texture);
    slot.surfaceSelector = surfaceSelector;
    slot.width = width;
    slot.height = height;
    slot.depthAndStencil = enableDepthAndStencil;
    slot.scale = 1.0f;
    state_.target = {width, height, enableDepthAndStencil, 1.0f};
    clearedRenderTexture_ = 0;
    return true;
}

bool RenderStage::clear(float red, float green, float blue, float alpha, float depth, std::uint32_t stencil,
    std::uint32_t mask)
{
    state_.clearRed = red;
    state_.clearGreen = green;
    state_.clearBlue = blue;
    state_.clearAlpha = alpha;
    state_.clearDepth = depth;
    state_.clearStencil = std::uint8_t(stencil);
    state_.clearMask = std::uint8_t(mask);
    state_.pendingOperation = pendingClear;
    state_.indexBuffer.reset();
    // Cleared flags are recorded only after success, and for the target in use. The 7 keeps the
    // three low mask bits: a mask of 0xF1 records 1.
    if (!execute())
        return false;
    (state_.renderTexture.texture ? clearedRenderTexture_ : clearedBackBuffer_) |= state_.clearMask & 7;
    return true;
}

bool RenderStage::drawTriangles(IndexBuffer* indexBuffer, std::int32_t firstIndex, std::int32_t triangleCount)
{
    // A null buffer also drops the one bound by an earlier draw.
    if (!indexBuffer) {
        state_.indexBuffer.reset();
        return false;
    }
    state_.indexBuffer = ResourceRef<IndexBuffer>(indexBuffer);
    state_.firstIndex = firstIndex;
    // -1 draws as many whole triangles as the buffer's index count holds: 38 indices give 12.
    state_.triangleCount = triangleCount == -1 ? indexBuffer->indexCount() / 3 : triangleCount;
    state_.pendingOperation = pendingDraw;
    return execute();
}

void RenderStage::present(bool reportErrors, OnError onError, bool& frameStarted)
{
    // Without raise nothing is presented and frameStarted keeps the caller's value.
    if (onError != OnError::raise)
        return;
    releaseRenderTexture();
    if (clearedBackBuffer_ & clearedColor) {
        // True only for the first cleared frame of a run: the flag stays set through the following
        // ones, and a present without a colour clear resets it.
        frameStarted = !frameFlag_;
        frameFlag_ = true;
    } else {
        frameFlag_ = false;
        frameStarted = false;
        // Throwing here skips the presentation and the resets below. With reporting off, the frame
        // is presented although its colour was not cleared.
        if (reportErrors)
            throw errors::targetNotCleared;
    }
    presentFrame();
    ++presents_;
    // Each presented frame starts with a full draw call allowance and needs a clear of its own.
    drawCalls_ = 0;
    clearedBackBuffer_ = 0;
    clearedRenderTexture_ = 0;
}

bool RenderStage::countDrawCall()
{
    // A refused call is not counted, so the counter rests at the limit until present() resets it.
    if (drawCalls_ >= drawCallLimit)
        return false;
    ++drawCalls_;
    return true;
}

bool RenderStage::setCulling(std::int32_t face)
{
    state_.culledFace = face;
    return true;
}

bool RenderStage::setDepthTest(bool depthMask, std::int32_t compareMode)
{
    // Bit 16 of the write mask is depth writing and the four bits below are the colour channels.
    // Each setter keeps the other's part: 15 with depth writing on becomes 31.
    state_.writeMask = std::uint8_t((state_.writeMask & ~16) | (depthMask ? 16 : 0));
    state_.depthCompareMode = compareMode;
    return true;
}

bool RenderStage::setScissorRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    state_.scissorX = x;
    state_.scissorY = y;
    state_.scissorWidth = width;
    state_.scissorHeight = height;
    return true;
}

bool RenderStage::setBlendFactors(std::int32_t source, std::int32_t destination)
{
    state_.blendSource = source;
    state_.blendDestination = destination;
    return true;
}

bool RenderStage::setColorMask(bool red, bool green, bool blue, bool alpha)
{
    // Red and alpha alone on a mask of 31 give 16 + 1 + 8 = 25.
    state_.writeMask = std::uint8_t((state_.writeMask & 16) | (red ? 1 : 0) | (green ? 2 : 0) | (blue ? 4 : 0)
        | (alpha ? 8 : 0));
    return true;
}

void RenderStage::setStencilReferenceValue(std::uint32_t reference, std::uint32_t readMask, std::uint32_t writeMask)
{
    state_.stencilReadMask = readMask;
    state_.stencilWriteMask = writeMask;
    // The read mask is applied now, not at the draw, unless check flag 4 is set: reference 0x1F0
    // with read mask 0x0F stores 0, but 0xF0 with the flag.
    state_.stencilReference = reference & (checkFlags_[4] ? 255 : readMask);
}

bool RenderStage::setStencilActions(std::int32_t face, std::int32_t compareMode, std::int32_t actionOnDepthFail,
    std::int32_t actionOnDepthPassStencilFail, std::int32_t actionOnBothPass)
{
    if (face == 0)
        return false;
    const StencilRecord record{compareMode, actionOnDepthFail, actionOnDepthPassStencilFail, actionOnBothPass};
    // Face 1 is the front, 2 the back, and 3 stores the same record for both.
    if (face == 2 || face == 3)
        state_.backStencil = record;
    if (face == 1 || face == 3)
        state_.frontStencil = record;
    return true;
}

bool RenderStage::setVertexBufferAt(std::uint32_t index, VertexBuffer* buffer, std::int32_t bufferOffset,
    std::int32_t format, OnError onError)
{
    if (index >= StateBlock::streams)
        return fail(onError, errors::argumentOutOfRange);
    VertexStream& stream = state_.vertexStreams[index];
    // The offset counts 4-byte units. Widening before the multiplication keeps large offsets, such
    // as 0x40000000, from overflowing 32 bits.
    stream.byteOffset = std::int64_t{bufferOffset} * 4;
    stream.format = buffer ? format : 0;
    stream.buffer = ResourceRef<VertexBuffer>(buffer);
    return true;
}

bool RenderStage::setTextureAt(std::uint32_t sampler, BaseTexture* texture, OnError onError)
{
    if (sampler >= StateBlock::samplers)
        return fail(onError, errors::argumentOutOfRange);
    state_.textures[sampler] = ResourceRef<BaseTexture>(texture);
    return true;
}

bool RenderStage::setSamplerStateAt(std::uint32_t sampler, std::int32_t wrap, std::int32_t filter,
    std::int32_t mipFilter, OnError onError)
{
    using namespace samplerWord;
    if (sampler >= StateBlock::samplers)
        return fail(onError, errors::argumentOutOfRange);
    std::uint64_t& word = state_.samplerWords[sampler];
    // Only the wrap, filter and mip filter fields are replaced; the rest of the word stays as
    // setProgram() left it. Each value is cut to four bits, so 17 is stored as 1.
    word = (word & ~settingsMask) | (std::uint64_t(wrap & 0xf) << wrapShift)
        | (std::uint64_t(filter & 0xf) << filterShift) | (std::uint64_t(mipFilter & 0xf) << mipFilterShift);
    return true;
}

void RenderStage::setProgram(Program* program)
{
    using namespace samplerWord;
    state_.program = ResourceRef<Program>(program);
    if (!program)
        return;
    for (int i = 0; i < StateBlock::samplers; ++i) {
        if (!program->fragment.samplerDeclared[i])
            continue;
        const std::uint64_t declared = program->fragment.samplerWord[i];
        std::uint64_t& word = state_.samplerWords[i];
        // An overridable sampler takes all but the settings from the program and keeps those
        // already in the word. Any other takes the declared word whole, which discards earlier
        // setSamplerStateAt() values.
        word = declared & overridableFlag ? (declared & ~settingsMask) | (word & settingsMask) : declared;
    }
}

// Serves both the float and the double entry point. All checks come before the first write, so a
// refused call leaves the registers unchanged.
template <class Value>
bool RenderStage::setProgramConstants(std::int32_t programType, const Value* data, std::int64_t firstRegister,
    std::int64_t numRegisters, std::int64_t dataBytes, OnError onError)
{
    if ((programType != 0 && programType != 1) || !data)
        return false;
    const std::int64_t registers = programType == 0 ? StateBlock::vertexRegisters : StateBlock::fragmentRegisters;
    const std::int64_t bytesPerRegister = 4 * sizeof(Value);
    // The data size depends on the source type: three registers need 48 bytes of floats or 96 of
    // doubles.
    if (firstRegister < 0 || numRegisters < 0 || firstRegister + numRegisters > registers
        || dataBytes < numRegisters * bytesPerRegister)
        return fail(onError, errors::argumentOutOfRange);
    float(*file)[4] = programType == 0 ? state_.vertexConstants : state_.fragmentConstants;
    // Counts components, four to a register: with firstRegister 10, i = 6 lands in register 11,
    // component 2.
    for (std::int64_t i = 0; i < numRegisters * 4; ++i)
        file[firstRegister + i / 4][i % 4] = float(data[i]);
    return true;
}

bool RenderStage::setProgramConstantsFromVectors(std::int32_t programType, const float* data,
    std::int64_t firstRegister, std::int64_t numRegisters, std::int64_t dataBytes, OnError onError)
{
    return setProgramConstants(programType, data, firstRegister, numRegisters, dataBytes, onError);
}

bool RenderStage::setProgramConstantsFromDoubles(std::int32_t programType, const double* data,
    std::int64_t firstRegister, std::int64_t numRegisters, std::int64_t dataBytes, OnError onError)
{
    return setProgramConstants(programType, data, firstRegister, numRegisters, dataBytes, onError);
}

bool RenderStage::reserveResource(int kind, std::uint64_t bytes)
{
    if (kind < 0 || kind >= resourceKinds)
        return false;
    Account& account = accounts_[kind];
    // Subtracting from the limit avoids a sum that could wrap for a huge request. It relies on
    // memoryInUse never passing the limit, which this check upholds as charges are added.
    if (account.countInUse >= account.countLimit || bytes > account.memoryLimit - account.memoryInUse)
        return false;
    ++account.countInUse;
    account.memoryInUse += bytes;
    return true;
}

void RenderStage::releaseResource(int kind, std::uint64_t bytes)
{
    if (kind < 0 || kind >= resourceKinds)
        return;
    Account& account = accounts_[kind];
    // Both counters stop at 0 instead of wrapping when more is released than was charged.
    account.countInUse -= account.countInUse ? 1 : 0;
    account.memoryInUse -= std::min(bytes, account.memoryInUse);
}

std::uint64_t RenderStage::estimateTextureBytes(std::int32_t width, std::int32_t height, std::int32_t format,
    bool withoutMipChain)
{
    const TextureFormatInfo* info = textureFormatInfo(format);
    if (!info || width <= 0 || height <= 0)
        return 0;
    // Beyond every limit, yet small enough that a cube's six faces with their mip chains cannot wrap.
    constexpr std::uint64_t unaffordable = std::uint64_t{1} << 60;
    const std::uint64_t block = info->blockSize;
    // Partial blocks count as whole ones: 10 x 5 pixels in blocks of 4 take 3 x 2 = 6 blocks.
    const std::uint64_t blocks = (std::uint64_t(width) + block - 1) / block * ((std::uint64_t(height) + block - 1) / block);
    // Compared by division, since the product with bytesPerBlock could overflow.
    if (blocks >= unaffordable / info->bytesPerBlock)
        return unaffordable;
    const std::uint64_t bytes = blocks * info->bytesPerBlock;
    // A mip chain is charged as half the base size again: 4096 bytes become 6144.
    return withoutMipChain ? bytes : bytes + bytes / 2;
}

std::uint32_t RenderStage::nextSerial()
{
    const std::uint32_t serial = nextSerial_;
    // Wraps from 0xffffffff to 1, so the step never yields 0.
    nextSerial_ = nextSerial_ == 0xffffffff ? 1 : nextSerial_ + 1;
    return serial;
}

void RenderStage::trackResource(Resource* resource)
{
    resources_.push_back(resource);
}

void RenderStage::untrackResource(Resource* resource)
{
    // Searched from the newest entry back; a resource that is not in the list is ignored.
    const auto found = std::find(resources_.rbegin(), resources_.rend(), resource);
    // A reverse iterator's base() points one past its element, hence the step before converting it
    // for erase().
    if (found != resources_.rend())
        resources_.erase(std::next(found).base());
}

}
