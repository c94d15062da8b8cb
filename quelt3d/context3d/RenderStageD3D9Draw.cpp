// The Direct3D 9 render stage's clears and draws: targets, then each state the draw reads, set when it changed.
#include "quelt3d/context3d/BuffersD3D9.h"
#include "quelt3d/context3d/D3D9Mappings.h"
#include "quelt3d/context3d/DrawStatesD3D9.h"
#include "quelt3d/context3d/MipChain.h"
#include "quelt3d/context3d/ProgramD3D9.h"
#include "quelt3d/context3d/RenderStageD3D9.h"
#include "quelt3d/context3d/TextureFormats.h"
#include "quelt3d/context3d/TexturesD3D9.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quelt3d::Context3D {

namespace {

// Carries out the state block's pending clear or draw on the device. After validation and an early
// exit for empty work, the scene is begun and the target set bound; then the target is cleared, or
// the program, render states, samplers, streams, indices, constants and scissor are set and the
// triangles drawn. A state cache, together with the bound fields, lets unchanged settings be
// skipped. Order matters: a change of viewport size makes the cache forget the scissor and the
// program, and the later steps set them again.
constexpr int textureStages = 8;

// Shifts before narrowing, so fields above bit 31 can be read too. For example, word 0x120 with
// shift 4 gives 2.
unsigned nibble(std::uint64_t word, int shift) { return unsigned(word >> shift) & 0xf; }

// Direct3D takes float-valued states as a DWORD holding the same bits, so 1.0f becomes 0x3F800000,
// not 1.
DWORD floatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}

bool RenderStageD3D9::execute()
{
    const StateBlock& s = state();
    if (!validateDrawState(s, OnError::returnFalse))
        return false;
    const bool clearing = s.pendingOperation == pendingClear;
    // Empty work succeeds before the device is looked at, so it returns true even without one.
    // Invalid state has already failed by then.
    if (clearing ? s.clearMask == 0 : DrawsNothing(s))
        return true;
    IDirect3DDevice9* device = wrapper_->device();
    if (!device)
        return false;
    beginScene(*device);
    if (!bindTargets())
        return false;
    return clearing ? clearTarget() : draw();
}

void RenderStageD3D9::beginScene(IDirect3DDevice9& device)
{
    wrapper_->beginScene();
    // Forgetting comes first, so the states written below and during the draw reach the device
    // even when they equal the last values.
    cache_.forgetStates();
    for (int stage = 0; stage < textureStages; ++stage) {
        device.SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, DWORD(stage));
        device.SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        // Unbinding every stage means a sampler the coming draw leaves empty cannot keep an
        // earlier draw's texture.
        device.SetTexture(stage, nullptr);
    }
    cache_.renderState(D3DRS_ALPHATESTENABLE, 0);
    cache_.renderState(D3DRS_CLIPPING, 1);
}

bool RenderStageD3D9::bindTargets()
{
    const StateBlock& s = state();
    IDirect3DDevice9& device = *wrapper_->device();
    const BaseTexture* texture = s.renderTexture.texture.get();
    // A reference to the member itself, so the set made below is stored in the right one. The back
    // buffer and textures keep separate sets, and switching between them does not reshape either.
    std::unique_ptr<TargetBufferSetD3D9>& set = texture ? textureTargets_ : backBufferTargets_;
    if (!set)
        set = std::make_unique<TargetBufferSetD3D9>(device);
    const TargetShape shape = ActiveTargetShape(s);
    const TargetBufferSetD3D9::Configured configured = set->configure(shape);
    if (configured == TargetBufferSetD3D9::Configured::failed)
        return false;
    // The back buffer is recorded as serial 0 and selector 0.
    const std::uint32_t serial = texture ? texture->serial() : 0;
    const std::uint32_t selector = texture ? s.renderTexture.surfaceSelector : 0;
    // One set serves all textures, so the set's address alone is not enough: going from face 1 to
    // face 2 of a cube changes only the selector and must still bind again.
    if (configured == TargetBufferSetD3D9::Configured::remade || boundSet_ != set.get()
        || boundTextureSerial_ != serial || boundSelector_ != selector) {
        if (!set->bind())
            return false;
        boundSet_ = set.get();
        boundTextureSerial_ = serial;
        boundTexture_ = texture;
        boundSelector_ = selector;
    }
    // Clears come through here as well, so they count as drawing. Binding the back buffer leaves
    // the flag set; resolveRenderTexture is what drops it.
    renderTextureDrawn_ = renderTextureDrawn_ || texture;
    if (shape.width != viewportWidth_ || shape.height != viewportHeight_) {
        const D3DVIEWPORT9 viewport{0, 0, DWORD(shape.width), DWORD(shape.height), 0.0f, 1.0f};
        device.SetViewport(&viewport);
        viewportWidth_ = shape.width;
        viewportHeight_ = shape.height;
        // The program must be forgotten because its half-pixel constant depends on the target's
        // size, and bindProgram would otherwise return early with the old value.
        cache_.forgetScissor();
        cache_.forgetProgram();
    }
    return true;
}

bool RenderStageD3D9::clearTarget()
{
    const StateBlock& s = state();
    // Direct3D limits Clear to the scissor rectangle while the test is on, so it is switched off
    // to reach the whole target. The next draw's setScissor decides it anew.
    cache_.renderState(D3DRS_SCISSORTESTENABLE, 0);
    const DWORD flags = ClearFlags(s);
    if (flags == 0)
        return true;  // only buffers the target lacks: nothing to clear
    return SUCCEEDED(wrapper_->device()->Clear(0, nullptr, flags, ClearColour(s), s.clearDepth, s.clearStencil));
}

bool RenderStageD3D9::draw()
{
    const StateBlock& s = state();
    IDirect3DDevice9& device = *wrapper_->device();
    if (!bindProgram())
        return false;
    WriteDrawStates(s, [this](D3DRENDERSTATETYPE state, DWORD value) { cache_.renderState(state, value); });
    setSamplers();
    UINT vertexCount = 0;
    if (!setStreams(vertexCount))
        return false;
    auto* indices = static_cast<IndexBufferD3D9*>(s.indexBuffer.get());
    IDirect3DIndexBuffer9* deviceIndices = indices->deviceBuffer();
    // The cache is asked first so that it sees the serial on every draw. The device buffer's
    // address is compared too, in case it differs under the same serial.
    if (cache_.changeIndexBuffer(indices->serial()) || boundIndices_ != deviceIndices) {
        device.SetIndices(deviceIndices);
        boundIndices_ = deviceIndices;
    }
    device.SetPixelShaderConstantF(0, s.fragmentConstants[0], StateBlock::fragmentRegisters);
    // Both register ranges are sent whole on each draw. The program's half-pixel register has to
    // lie outside this range, or this call would replace what bindProgram wrote.
    device.SetVertexShaderConstantF(0, s.vertexConstants[0], StateBlock::vertexRegisters);
    setScissor();
    // The first index counts indices and the last argument counts triangles: first index 6 with 2
    // triangles reads indices 6 to 11.
    return SUCCEEDED(device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, UINT(s.firstIndex),
        UINT(s.triangleCount)));
}

bool RenderStageD3D9::bindProgram()
{
    const StateBlock& s = state();
    auto* program = static_cast<ProgramD3D9*>(s.program.get());
    shaders::IShader* shader = program->shader();
    if (!shader)
        return false;
    if (!cache_.changeProgram(program->serial()) && boundShader_ == shader)
        return true;
    boundShader_ = shader;
    if (!shader->bind())
        return false;
    // Direct3D 9 puts pixel centres on whole coordinates, so positions are moved half a pixel left
    // and up. Clip space is 2 wide, so on an 800-pixel target one pixel is 0.0025 and the shift is
    // -0.00125.
    const float halfPixel[4] = {-1.0f / float(s.target.width), 1.0f / float(s.target.height), 0.0f, 0.0f};
    wrapper_->device()->SetVertexShaderConstantF(program->halfPixelRegister(), halfPixel, 1);
    return true;
}

void RenderStageD3D9::setSamplers()
{
    for (int sampler = 0; sampler < StateBlock::samplers; ++sampler)
        if (state().textures[sampler])
            setTexture(sampler);
}

bool RenderStageD3D9::setTexture(int sampler)
{
    using namespace samplerWord;
    BaseTexture* texture = state().textures[sampler].get();
    TextureD3D9Access* access = AccessD3D9(texture);
    if (!access || !cache_.changeTexture(sampler, texture->serial()))
        return false;
    const std::uint64_t word = state().samplerWords[sampler];
    const unsigned mipFilter = nibble(word, mipFilterShift);
    // Stale levels are rebuilt only for a sampler that reads them; without mip filtering they stay
    // stale until a later draw needs them.
    if (access->deviceState().mipsStale && mipFilter != 0)
        regenerateMips(*access);
    wrapper_->device()->SetTexture(DWORD(sampler), access->ensureDeviceTexture());
    const DWORD filter = nibble(word, filterShift) != 0 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    const DWORD address = nibble(word, wrapShift) == 1 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    // The bias is a signed byte in eighths of a level: 12 gives 1.5, and 0xF8, read as -8, gives
    // -1.0.
    const float bias = float(std::int8_t(word >> lodBiasShift)) * 0.125f;
    // This state names the most detailed level that may be sampled, so a value of 2 keeps levels 0
    // and 1 out of use.
    cache_.samplerState(sampler, D3DSAMP_MAXMIPLEVEL, texture->lowestUploadedLevel());
    cache_.samplerState(sampler, D3DSAMP_MAGFILTER, filter);
    cache_.samplerState(sampler, D3DSAMP_MINFILTER, filter);
    cache_.samplerState(sampler, D3DSAMP_MIPFILTER, deviceMipFilter(mipFilter));
    cache_.samplerState(sampler, D3DSAMP_ADDRESSU, address);
    cache_.samplerState(sampler, D3DSAMP_ADDRESSV, address);
    cache_.samplerState(sampler, D3DSAMP_MIPMAPLODBIAS, floatBits(bias));
    cache_.samplerState(sampler, D3DSAMP_SRGBTEXTURE, isSrgbFormat(texture->usedFormat()) ? 1 : 0);
    return true;
}

void RenderStageD3D9::regenerateMips(TextureD3D9Access& texture)
{
    DeviceTextureState& device = texture.deviceState();
    device.mipsStale = false;
    const std::uint32_t levels = device.levels().levelCount();
    for (std::uint32_t face = 0; face < texture.faceCount(); ++face) {
        const LevelSurface surfaceOf = [&](std::uint32_t level) { return texture.levelSurface(face, level); };
        // Copies on the device are tried only for render targets on adapters that do not need
        // software mips. If the copies fail, the same face is rebuilt in software.
        if (softwareMips_ || !device.isRenderTarget() || !RebuildMipsByCopies(*device.device(), levels, surfaceOf))
            RebuildMipsInSoftware(*device.device(), levels, surfaceOf);
    }
}

bool RenderStageD3D9::setStreams(UINT& vertexCount)
{
    const StateBlock& s = state();
    IDirect3DDevice9& device = *wrapper_->device();
    // One element more than there are streams, to leave room for the end marker.
    D3DVERTEXELEMENT9 elements[StateBlock::streams + 1];
    int count = 0;
    vertexCount = std::numeric_limits<UINT>::max();
    for (int i = 0; i < StateBlock::streams; ++i) {
        const VertexStream& stream = s.vertexStreams[i];
        if (!stream.buffer)
            continue;
        auto* buffer = static_cast<VertexBufferD3D9*>(stream.buffer.get());
        // Elements are packed while the usage index keeps the slot number: streams 0 and 2 fill
        // elements 0 and 1 with usage indices 0 and 2. The byte offset lives here, so the stream
        // source itself starts at 0.
        elements[count++] = {WORD(i), WORD(stream.byteOffset), BYTE(deviceDeclarationType(stream.format)),
            D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, BYTE(i)};
        device.SetStreamSource(UINT(i), buffer->deviceBuffer(), 0, buffer->stride());
        // The shortest stream sets the count: buffers of 100 and 80 vertices give 80, the range
        // that all of them can supply.
        vertexCount = std::min(vertexCount, UINT(buffer->vertexCount()));
    }
    elements[count] = D3DDECL_END();
    if (count == 0)
        vertexCount = 0;
    // The raw bytes serve as the key, with an explicit length because they contain zeros. An
    // element is 8 bytes without padding, so equal layouts give equal keys; two streams and the
    // end marker make 24 bytes.
    const std::string key(reinterpret_cast<const char*>(elements), sizeof(D3DVERTEXELEMENT9) * (count + 1));
    DeviceReference<IDirect3DVertexDeclaration9>& declaration = declarations_[key];
    if (!declaration && FAILED(device.CreateVertexDeclaration(elements, declaration.put()))) {
        // The lookup above has already inserted an empty entry, which is taken out again when
        // creation fails.
        declarations_.erase(key);
        return false;
    }
    if (cache_.changeDeclaration(declaration.get()))
        device.SetVertexDeclaration(declaration.get());
    return true;
}

void RenderStageD3D9::setScissor()
{
    const StateBlock& s = state();
    if (!ScissorTested(s)) {
        cache_.renderState(D3DRS_SCISSORTESTENABLE, 0);
        return;
    }
    RECT rectangle = ClippedScissor(s);
    if (!s.renderTexture.texture) {
        // The back buffer may start at an offset, so the rectangle moves with it: with origin (10,
        // 20), a rectangle from (0, 0) to (100, 50) becomes (10, 20) to (110, 70). Textures need
        // no shift.
        const WindowOrigin origin = wrapper_->backBufferOrigin();
        rectangle = {rectangle.left + origin.x, rectangle.top + origin.y, rectangle.right + origin.x,
            rectangle.bottom + origin.y};
    }
    // The cache compares the shifted rectangle, so a moved origin counts as a change. The
    // rectangle is set before the test is switched on.
    if (cache_.changeScissor(rectangle))
        wrapper_->device()->SetScissorRect(&rectangle);
    cache_.renderState(D3DRS_SCISSORTESTENABLE, 1);
}

}
