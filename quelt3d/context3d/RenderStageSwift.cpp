// The software render stage: starting state, resources, render-to-texture targets, driver text and read-back.
#include "quelt3d/context3d/RenderStageSwift.h"

#include "quelt3d/ReplayCanvas.h"
#include "quelt3d/SimpleCanvas.h"
#include "quelt3d/context3d/D3D9Mappings.h"
#include "quelt3d/context3d/IDirect3DDevice9Wrapper.h"
#include "quelt3d/context3d/ResourcesSwift.h"
#include "quelt3d/context3d/TargetPixels.h"
#include "quelt3d/context3d/TextureFormats.h"
#include "quelt3d/context3d/UploadLevels.h"

#include <vector>

namespace quelt3d::Context3D {

namespace {

// Builds the software stage's kit device and resources, and hands rendered pixels on to textures
// or a canvas. initialize makes the device that the create methods draw on; without it they still
// return resources, but textures and vertex buffers then hold a null kit object. The state block
// names the current texture target and drawnTexture_ records whether it was drawn into: readSource
// uses both to choose what is read back, and resolveRenderTexture to decide whether the texture
// receives the pixels.
constexpr std::uint32_t clearedVertexConstants = 224;
constexpr std::uint32_t clearedPixelConstants = 256;

// Turns a negative size into 0, since a bare cast would make -1 into 4294967295.
std::uint32_t side(std::int32_t value) { return value > 0 ? std::uint32_t(value) : 0; }

// As the Direct3D 9 stage makes them: a texture meant to be rendered into is a render target when its format can be.
bool asRenderTarget(bool optimizeForRenderToTexture, std::int32_t format)
{
    return optimizeForRenderToTexture && isRenderableFormat(format);
}

}

RenderStageSwift::RenderStageSwift(int reason) : RenderStage(0), reason_(reason) {}

RenderStageSwift::~RenderStageSwift()
{
    // The state block is emptied first, so its references are dropped before the resources are
    // detached. The loop then walks a copy of the list, which stays valid even if detaching
    // changes the stage's own.
    state() = StateBlock();
    const std::vector<Resource*> tracked = resources();
    for (auto resource = tracked.rbegin(); resource != tracked.rend(); ++resource)
        (*resource)->detach();
    // Declarations and targets came from device_, a member that is destroyed only after this body,
    // so they go while it still exists.
    declarations_.clear();
    textureTarget_.reset();
    backBuffer_.reset();
}

bool RenderStageSwift::initialize()
{
    if (!RenderStage::initialize())
        return false;
    device_ = sw::Device::create();
    if (!device_)
        return false;
    for (std::uint32_t sampler = 0; sampler < StateBlock::samplers; ++sampler) {
        device_->setTextureStage(sampler, D3DTSS_TEXCOORDINDEX, sampler);
        device_->setTextureStage(sampler, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device_->setTexture(sampler, nullptr);
    }
    // One block of zeros serves both register files: 4 * 256 = 1024 floats, enough for the larger.
    // The counts are capped at what the device has, so a device with fewer registers is not
    // written past its end.
    const std::vector<float> zeros(4 * std::max(clearedVertexConstants, clearedPixelConstants), 0.0f);
    device_->setVertexConstants(0, zeros.data(), std::min(clearedVertexConstants, sw::Device::vertexConstantRegisters()));
    device_->setPixelConstants(0, zeros.data(), std::min(clearedPixelConstants, sw::Device::pixelConstantRegisters()));
    device_->setRenderState(D3DRS_ALPHATESTENABLE, 0);
    device_->setRenderState(D3DRS_CLIPPING, 1);
    return true;
}

bool RenderStageSwift::setWireFrame(bool on)
{
    if (!device_)
        return false;
    device_->setRenderState(D3DRS_FILLMODE, on ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    return true;
}

Texture* RenderStageSwift::createTexture(std::int32_t width, std::int32_t height, std::int32_t format,
    bool optimizeForRenderToTexture, std::uint32_t streamingLevels)
{
    if (width < 0 || height < 0)
        return nullptr;
    // A negative side is refused above, but a zero side is passed on to the device as it is.
    std::unique_ptr<sw::Texture> kit = device_ ? device_->createTexture(side(width), side(height), 0,
        deviceTextureFormat(format), asRenderTarget(optimizeForRenderToTexture, format)) : nullptr;
    return makeResource<TextureSwift>(textureResource, estimateTextureBytes(width, height, format, false),
        std::move(kit), width, height, format, streamingLevels);
}

CubeTexture* RenderStageSwift::createCubeTexture(std::int32_t size, std::int32_t format,
    bool optimizeForRenderToTexture, std::uint32_t streamingLevels)
{
    if (size < 0)
        return nullptr;
    std::unique_ptr<sw::CubeTexture> kit = device_ ? device_->createCubeTexture(side(size), 0,
        deviceTextureFormat(format), asRenderTarget(optimizeForRenderToTexture, format)) : nullptr;
    return makeResource<CubeTextureSwift>(cubeTextureResource, 6 * estimateTextureBytes(size, size, format, false),
        std::move(kit), size, format, streamingLevels);
}

RectangleTexture* RenderStageSwift::createRectangleTexture(std::int32_t width, std::int32_t height,
    std::int32_t format, bool optimizeForRenderToTexture)
{
    if (width < 0 || height < 0)
        return nullptr;
    // The third argument is 1 here and 0 for the other two kinds of texture; checkSampler in turn
    // refuses a mip filter on a rectangle texture.
    std::unique_ptr<sw::Texture> kit = device_ ? device_->createTexture(side(width), side(height), 1,
        deviceTextureFormat(format), asRenderTarget(optimizeForRenderToTexture, format)) : nullptr;
    return makeResource<RectangleTextureSwift>(rectangleTextureResource,
        estimateTextureBytes(width, height, format, true), std::move(kit), width, height, format);
}

Program* RenderStageSwift::createProgram() { return makeResource<ProgramSwift>(programResource, 0); }

IndexBuffer* RenderStageSwift::createIndexBuffer(std::int32_t indexCount)
{
    if (indexCount < 0)
        return nullptr;
    // Two bytes are counted per index, so 300 indices count as 600 bytes. The buffer gets a bare
    // device pointer, while the stage keeps ownership.
    return makeResource<IndexBufferSwift>(indexBufferResource, std::uint64_t(indexCount) * 2, device_.get(),
        indexCount);
}

VertexBuffer* RenderStageSwift::createVertexBuffer(std::int32_t vertexCount, std::int32_t wordsPerVertex)
{
    if (vertexCount < 0 || wordsPerVertex < 0)
        return nullptr;
    // Even two factors of 2147483647 times 4 stay below 2^64, so the product cannot wrap. A kit
    // buffer is made only for 1 to 2147483647 bytes: 1000 vertices of 8 words need 32000. Outside
    // that range the resource is still made, with a null kit buffer.
    const std::uint64_t bytes = std::uint64_t(vertexCount) * std::uint64_t(wordsPerVertex) * 4;
    std::unique_ptr<sw::VertexBuffer> kit = device_ && bytes > 0 && bytes <= UINT32_MAX / 2
        ? device_->createVertexBuffer(std::uint32_t(bytes)) : nullptr;
    return makeResource<VertexBufferSwift>(vertexBufferResource, bytes, std::move(kit), vertexCount, wordsPerVertex);
}

sw::RenderTarget* RenderStageSwift::readSource(bool fromRenderTexture) const
{
    const RenderTextureSlot& slot = state().renderTexture;
    const BackBuffer& back = state().backBuffer;
    // Targets are remade only when something is next cleared or drawn, so after a change of size
    // the old one may linger here. A target whose size differs from the state's counts as absent.
    const auto holds = [](const std::unique_ptr<sw::RenderTarget>& target, std::int32_t width, std::int32_t height) {
        return target && target->width() == width && target->height() == height;
    };
    // A texture that is set but not yet drawn into, or whose target has another size, falls
    // through to the back buffer.
    if (fromRenderTexture && slot.texture && drawnTexture_ && holds(textureTarget_, slot.width, slot.height))
        return textureTarget_.get();
    return holds(backBuffer_, back.width, back.height) ? backBuffer_.get() : nullptr;
}

ReadTarget RenderStageSwift::readTarget(bool fromRenderTexture) const
{
    const sw::RenderTarget* source = readSource(fromRenderTexture);
    if (!source)
        return {};
    // A null texture in the result marks the back buffer; the empty result above means there is
    // nothing to read.
    if (source == backBuffer_.get())
        return {nullptr, 0, source->width(), source->height()};
    const RenderTextureSlot& slot = state().renderTexture;
    return {slot.texture.get(), slot.surfaceSelector, source->width(), source->height()};
}

// The read target's overlap with the canvas, every pixel made opaque; the canvas's other pixels read black.
bool RenderStageSwift::readPixels(ReplayCanvas& canvas, bool fromRenderTexture)
{
    SimpleCanvas& pixels = canvas.canvas();
    sw::RenderTarget* source = readSource(fromRenderTexture);
    if (!source || pixels.byteSize() == 0)
        return false;
    const CanvasPixels into{pixels.overwrite(), pixels.width(), pixels.height(), pixels.bytesPerRow(), false, true};
    pixels.lock();
    bool copied = false;
    const bool read = source->read([&](const sw::Rows& rows) {
        CopyTargetToCanvas(source->format(), rows.bits, rows.pitch, rows.width, rows.height, into);
        copied = true;
    });
    // If the read never called back, an empty source is copied instead, so that no pixel overlaps
    // and the canvas does not keep what overwrite gave it. The result still reports the read's
    // failure.
    if (!copied)
        CopyTargetToCanvas(source->format(), nullptr, 0, 0, 0, into);
    pixels.unlock();
    return read;
}

bool RenderStageSwift::canRenderTo(const BaseTexture& texture) const
{
    return AccessSwift(&texture) != nullptr && deviceTextureFormat(texture.usedFormat()) != D3DFMT_UNKNOWN;
}

void RenderStageSwift::resolveRenderTexture()
{
    // Must run while the slot still names the old texture and its face: once the slot has changed,
    // the comparison with drawnTexture_ fails and nothing is copied.
    const RenderTextureSlot& slot = state().renderTexture;
    TextureSwiftAccess* texture = AccessSwift(slot.texture.get());
    if (!texture || !textureTarget_ || drawnTexture_ != slot.texture.get())
        return;
    // Forgetting the texture makes a second call do nothing until bindTargets marks one again.
    drawnTexture_ = nullptr;
    texture->receiveTarget(*textureTarget_, slot.surfaceSelector);
}

void RenderStageSwift::describe(std::string& text) const
{
    switch (reason_) {
    case 1: text += "Software Hw_disabled=explicit"; break;
    case 2: text += "Software Hw_disabled=userDisabled"; break;
    case 3: text += "Software Hw_disabled=oldDriver"; break;
    case 5: text += "Software Hw_disabled=domainMemory"; break;
    // Takes in 0, the constructor's default, and 4 as well as unlisted numbers.
    default: text += "Software Hw_disabled=unavailable"; break;
    }
}

}
