// The Direct3D 9 render stage: device checks, resources, render targets and read-back.
#include "quelt3d/context3d/RenderStageD3D9.h"

#include "quelt3d/ReplayCanvas.h"
#include "quelt3d/SimpleCanvas.h"
#include "quelt3d/context3d/BuffersD3D9.h"
#include "quelt3d/context3d/D3D9Mappings.h"
#include "quelt3d/context3d/ProgramD3D9.h"
#include "quelt3d/context3d/TexturesD3D9.h"

#include <algorithm>

namespace quelt3d::Context3D {

namespace {

// Puts a render stage on top of a Direct3D 9 device wrapper: it decides whether the device is good
// enough, creates resources against the base class's accounts, and picks the target set that a
// pixel read takes from. Until initialize accepts the device, the back-buffer limit stays zero.
// Reads and resolves depend on the target sets, the bound texture and the drawn flag, which
// binding targets for a clear or draw keeps up to date. A resolve hands finished rendering to its
// texture and drops the drawn flag, after which reads fall back to the back buffer.
constexpr std::int32_t largestBackBuffer = 16384;
constexpr std::int32_t smallestBackBufferLimit = 2048;
constexpr DWORD neededStencilCaps = 0x1FD;
constexpr DWORD neededDevCaps2 = 0x41;
constexpr DWORD neededPixelShaderCaps = 0x19;
constexpr DWORD neededVertexConstants = 129;
constexpr DWORD vendorWithSoftwareMips = 0x8086;

// Each masked value is compared with the whole mask, so a device with only some of the bits is
// refused. Shader versions must be above 2.0; exactly 2.0 fails. The aspect ratio must reach the
// full texture size, because a 2048 x 1 texture has a ratio of 2048.
bool capable(const D3DCAPS9& caps, std::int32_t maxTextureSize)
{
    const DWORD textureSize = DWORD(maxTextureSize);
    return caps.DeviceType == D3DDEVTYPE_HAL && (caps.StencilCaps & neededStencilCaps) == neededStencilCaps
        && (caps.ZCmpCaps & 0xFF) == 0xFF && (caps.DevCaps2 & neededDevCaps2) == neededDevCaps2
        && (caps.PS20Caps.Caps & neededPixelShaderCaps) == neededPixelShaderCaps
        && caps.MaxTextureWidth >= textureSize && caps.MaxTextureHeight >= textureSize
        && caps.MaxTextureAspectRatio >= textureSize && caps.MaxStreams >= 8
        && caps.VertexShaderVersion > D3DVS_VERSION(2, 0) && caps.PixelShaderVersion > D3DPS_VERSION(2, 0)
        && caps.MaxVertexShaderConst >= neededVertexConstants;
}

// Both ranges include their ends and count only together with the vendor: 0x2FFF matches, 0x3000
// does not.
bool adapterNeedsSoftwareMips(const D3DADAPTER_IDENTIFIER9& adapter)
{
    const DWORD id = adapter.DeviceId;
    return adapter.VendorId == vendorWithSoftwareMips
        && ((id >= 0x2582 && id <= 0x2FFF) || (id >= 0xA000 && id <= 0xAFFF));
}

}

RenderStageD3D9::RenderStageD3D9(std::unique_ptr<IDirect3DDevice9Wrapper> wrapper)
    : RenderStage(0), wrapper_(std::move(wrapper))
{
    // The wrapper is initialised before its device is asked for, since the cache is given that
    // pointer here. The pointer may be null, so other methods check the device themselves.
    wrapper_->initialize(*this);
    cache_.setDevice(wrapper_->device());
}

RenderStageD3D9::~RenderStageD3D9()
{
    // The base destructor also releases state and detaches resources, but it runs after wrapper_
    // is destroyed. Doing the work here lets resources go while the wrapper still exists.
    state() = StateBlock();
    // The loop walks a copy, so it stays valid even if detaching a resource changes the stage's
    // own list.
    const std::vector<Resource*> tracked = resources();
    for (auto resource = tracked.rbegin(); resource != tracked.rend(); ++resource)
        (*resource)->detach();
    declarations_.clear();
    textureTargets_.reset();
    backBufferTargets_.reset();
}

bool RenderStageD3D9::initialize()
{
    // Zeroed first so that each early return below leaves no back-buffer size allowed, even when
    // an earlier call had succeeded.
    maxBackBufferSize_ = 0;
    IDirect3DDevice9* device = wrapper_->device();
    D3DCAPS9 caps{};
    if (!device || FAILED(device->GetDeviceCaps(&caps)) || !capable(caps, maxTextureSize()))
        return false;
    // The smallest of the three wins: a device with 8192 x 8192 textures gives 8192, one with
    // 32768 x 32768 is held to 16384.
    const std::int32_t largest = std::int32_t(std::min<DWORD>({DWORD(largestBackBuffer), caps.MaxTextureWidth,
        caps.MaxTextureHeight}));
    if (largest < smallestBackBufferLimit)
        return false;
    maxBackBufferSize_ = largest;
    D3DADAPTER_IDENTIFIER9 adapter{};
    IDirect3D9* direct3d = wrapper_->direct3D();
    // Failing to identify the adapter does not fail initialisation; it only leaves software mip
    // levels switched off.
    softwareMips_ = direct3d && SUCCEEDED(direct3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &adapter))
        && adapterNeedsSoftwareMips(adapter);
    return true;
}

bool RenderStageD3D9::setWireFrame(bool on)
{
    // Goes straight to the device, so cache_ does not learn of the new fill mode.
    IDirect3DDevice9* device = wrapper_->device();
    return device && SUCCEEDED(device->SetRenderState(D3DRS_FILLMODE, on ? D3DFILL_WIREFRAME : D3DFILL_SOLID));
}

Texture* RenderStageD3D9::createTexture(std::int32_t width, std::int32_t height, std::int32_t format,
    bool optimizeForRenderToTexture, std::uint32_t streamingLevels)
{
    // Negative sizes are refused before the estimate, so nothing is reserved for them; zero passes
    // on.
    if (width < 0 || height < 0)
        return nullptr;
    return makeResource<TextureD3D9>(textureResource, estimateTextureBytes(width, height, format, false),
        wrapper_->device(), width, height, format, optimizeForRenderToTexture, streamingLevels);
}

CubeTexture* RenderStageD3D9::createCubeTexture(std::int32_t size, std::int32_t format,
    bool optimizeForRenderToTexture, std::uint32_t streamingLevels)
{
    if (size < 0)
        return nullptr;
    // Six square faces, each estimated with its mip chain.
    return makeResource<CubeTextureD3D9>(cubeTextureResource, 6 * estimateTextureBytes(size, size, format, false),
        wrapper_->device(), size, format, optimizeForRenderToTexture, streamingLevels);
}

RectangleTexture* RenderStageD3D9::createRectangleTexture(std::int32_t width, std::int32_t height,
    std::int32_t format, bool optimizeForRenderToTexture)
{
    if (width < 0 || height < 0)
        return nullptr;
    return makeResource<RectangleTextureD3D9>(rectangleTextureResource,
        estimateTextureBytes(width, height, format, true), wrapper_->device(), width, height, format,
        optimizeForRenderToTexture);
}

Program* RenderStageD3D9::createProgram()
{
    // Charged zero bytes, yet it still passes through the reservation, which can refuse it.
    return makeResource<ProgramD3D9>(programResource, 0, wrapper_->device());
}

IndexBuffer* RenderStageD3D9::createIndexBuffer(std::int32_t indexCount)
{
    if (indexCount < 0)
        return nullptr;
    // Two bytes an index, so 300 indices reserve 600 bytes. Widening before the multiplication
    // keeps large counts from overflowing 32 bits.
    return makeResource<IndexBufferD3D9>(indexBufferResource, std::uint64_t(indexCount) * 2, wrapper_->device(),
        indexCount);
}

VertexBuffer* RenderStageD3D9::createVertexBuffer(std::int32_t vertexCount, std::int32_t wordsPerVertex)
{
    if (vertexCount < 0 || wordsPerVertex < 0)
        return nullptr;
    return makeResource<VertexBufferD3D9>(vertexBufferResource,
        std::uint64_t(vertexCount) * std::uint64_t(wordsPerVertex) * 4, wrapper_->device(), vertexCount,
        wordsPerVertex);
}

void RenderStageD3D9::presentToScreen()
{
    // Stencil states left by the last draw are switched off before the wrapper presents. The
    // wrapper is called even when there is no device.
    if (wrapper_->device()) {
        cache_.renderState(D3DRS_STENCILENABLE, 0);
        cache_.renderState(D3DRS_TWOSIDEDSTENCILMODE, 0);
    }
    wrapper_->presentToScreen();
}

TargetBufferSetD3D9* RenderStageD3D9::readSource(bool fromRenderTexture) const
{
    const RenderTextureSlot& slot = state().renderTexture;
    const BackBuffer& back = state().backBuffer;
    const auto holds = [](const std::unique_ptr<TargetBufferSetD3D9>& set, std::int32_t width, std::int32_t height) {
        // A set keeps its old shape until targets are bound again. After the back buffer goes from
        // 800 x 600 to 1024 x 768, the old set no longer matches and there is nothing to read
        // until the next clear or draw.
        return set && set->isValid() && set->shape().width == width && set->shape().height == height;
    };
    if (fromRenderTexture && slot.texture && renderTextureDrawn_ && holds(textureTargets_, slot.width, slot.height))
        return textureTargets_.get();
    return holds(backBufferTargets_, back.width, back.height) ? backBufferTargets_.get() : nullptr;
}

ReadTarget RenderStageD3D9::readTarget(bool fromRenderTexture) const
{
    const TargetBufferSetD3D9* source = readSource(fromRenderTexture);
    if (!source)
        return {};
    const TargetShape& shape = source->shape();
    // Asking for the render texture may still yield the back buffer, so the returned set, not the
    // argument, tells which one was chosen.
    if (source == backBufferTargets_.get())
        return {nullptr, 0, shape.width, shape.height};
    const RenderTextureSlot& slot = state().renderTexture;
    return {slot.texture.get(), slot.surfaceSelector, shape.width, shape.height};
}

bool RenderStageD3D9::readPixels(ReplayCanvas& canvas, bool fromRenderTexture)
{
    SimpleCanvas& pixels = canvas.canvas();
    TargetBufferSetD3D9* source = readSource(fromRenderTexture);
    // Checked before overwrite(), so a read with no source leaves the canvas untouched.
    if (!source || pixels.byteSize() == 0)
        return false;
    std::uint8_t* bits = pixels.overwrite();  // the wrapper writes every pixel of a stale canvas
    pixels.lock();
    const bool read = wrapper_->readPixels(*source,
        CanvasPixels{bits, pixels.width(), pixels.height(), pixels.bytesPerRow(), pixels.rowsBottomUp(), true});
    pixels.unlock();
    return read;
}

bool RenderStageD3D9::readPixels(const CanvasPixels& canvas, bool fromRenderTexture)
{
    // The caller describes the memory itself, so there is no canvas to lock here.
    TargetBufferSetD3D9* source = readSource(fromRenderTexture);
    return source && wrapper_->readPixels(*source, canvas);
}

void RenderStageD3D9::describe(std::string& text) const
{
    text += "DirectX9";
    if (wrapper_->isExtendedDevice())
        text += "Ex";
}

bool RenderStageD3D9::canRenderTo(const BaseTexture& texture) const
{
    // The texture must belong to this back end and its format must have a Direct3D 9 counterpart.
    return dynamic_cast<const TextureD3D9Access*>(&texture) != nullptr
        && deviceTextureFormat(texture.usedFormat()) != D3DFMT_UNKNOWN;
}

void RenderStageD3D9::resolveRenderTexture()
{
    const RenderTextureSlot& slot = state().renderTexture;
    TextureD3D9Access* texture = AccessD3D9(slot.texture.get());
    // Compares the texture's address rather than its serial, because an upload into the texture
    // changes the serial while the set still holds its rendering.
    if (!texture || !textureTargets_ || !renderTextureDrawn_ || boundTexture_ != slot.texture.get())
        return;
    // Dropped before the hand-over, so a failed one is not tried again and later reads skip this
    // target.
    renderTextureDrawn_ = false;
    if (!texture->receiveTarget(*textureTargets_, slot.surfaceSelector))
        return;
    DeviceTextureState& device = texture->deviceState();
    // A texture with one face uses face 0; a cube texture rendered with selector 3 clears the
    // records of face 3 only.
    device.levels().clearAll(texture->faceCount() == 1 ? 0 : slot.surfaceSelector);
    // The other mip levels no longer match what was rendered; setTexture rebuilds them when a
    // sampler next uses mip filtering.
    device.mipsStale = true;
}

}
