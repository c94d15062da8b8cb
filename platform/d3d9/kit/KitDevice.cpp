// The kit's device: each call forwards to the software Direct3D 9 device.
#include "platform/d3d9/kit/KitDevice.h"

#include "platform/d3d9/DeviceCaps.h"

#include <cstring>

namespace sw {

namespace {

// Wraps the software Direct3D 9 device in a smaller interface that speaks the kit's types. The
// create methods make an object on the device and return it in an owning wrapper, or null when the
// device refuses. The setters translate their arguments and pass them on; the methods that return
// bool report whether the device accepted the call. Bindings and states live in the device, so a
// draw uses whatever was set last.
D3DDECLTYPE declarationType(APEX::ElementType type)
{
    switch (type) {
    case APEX::ElementType::float2: return D3DDECLTYPE_FLOAT2;
    case APEX::ElementType::float3: return D3DDECLTYPE_FLOAT3;
    case APEX::ElementType::float4: return D3DDECLTYPE_FLOAT4;
    case APEX::ElementType::bytes4: return D3DDECLTYPE_UBYTE4N;
    // Serves float1, and any number outside the enumeration.
    default: return D3DDECLTYPE_FLOAT1;
    }
}

D3DMULTISAMPLE_TYPE multisampleFor(std::int32_t samples)
{
    // Rounds down to a supported count: 6 gives 4 samples, 3 gives 2, and 1, 0 or a negative
    // number gives none.
    if (samples >= 8)
        return D3DMULTISAMPLE_8_SAMPLES;
    if (samples >= 4)
        return D3DMULTISAMPLE_4_SAMPLES;
    return samples >= 2 ? D3DMULTISAMPLE_2_SAMPLES : D3DMULTISAMPLE_NONE;
}

DWORD floatBits(float value)
{
    DWORD bits;
    // Direct3D takes float states as the raw bits in a DWORD: -0.5f must arrive as 0xBF000000,
    // where a cast would convert the number instead.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

DWORD usage(bool renderTarget) { return renderTarget ? D3DUSAGE_RENDERTARGET : 0; }
// Direct3D 9 does not allow render targets in the managed pool. The choice also decides locking:
// the texture classes make levels lockable only outside the default pool, so ordinary textures can
// be filled by a lock and render targets cannot.
D3DPOOL pool(bool renderTarget) { return renderTarget ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED; }

}

std::unique_ptr<Device> Device::create()
{
    Held<IDirect3D9> direct3d(Direct3DCreate9(D3D_SDK_VERSION));
    if (!direct3d)
        return nullptr;
    // The zeroed fields ask for no automatic depth-stencil, so depth is there only once a
    // RenderTarget brings its own.
    D3DPRESENT_PARAMETERS presentation{};
    presentation.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentation.Windowed = 1;
    IDirect3DDevice9* device = nullptr;
    if (FAILED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &presentation, &device)))
        return nullptr;
    return std::unique_ptr<Device>(new Device(std::move(direct3d), held(device)));
}

Device::Device(Held<IDirect3D9> direct3d, Held<IDirect3DDevice9> device)
    : direct3d_(std::move(direct3d)), device_(std::move(device))
{
}

Device::~Device() = default;

std::uint32_t Device::vertexConstantRegisters() { return d3d9sw::kVertexConstants; }
std::uint32_t Device::pixelConstantRegisters() { return d3d9sw::kPixelConstants; }

std::unique_ptr<Texture> Device::createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
    D3DFORMAT format, bool renderTarget)
{
    IDirect3DTexture9* texture = nullptr;
    // The level count goes through unchanged; in Direct3D 9 a count of 0 asks for the full chain
    // down to 1 x 1.
    if (FAILED(device_->CreateTexture(width, height, levels, usage(renderTarget), format, pool(renderTarget),
            &texture, nullptr)))
        return nullptr;
    return std::make_unique<Texture>(*device_, renderTarget, held(texture));
}

std::unique_ptr<CubeTexture> Device::createCubeTexture(std::uint32_t size, std::uint32_t levels, D3DFORMAT format,
    bool renderTarget)
{
    IDirect3DCubeTexture9* texture = nullptr;
    if (FAILED(device_->CreateCubeTexture(size, levels, usage(renderTarget), format, pool(renderTarget), &texture,
            nullptr)))
        return nullptr;
    return std::make_unique<CubeTexture>(*device_, renderTarget, held(texture));
}

std::unique_ptr<VertexBuffer> Device::createVertexBuffer(std::uint32_t bytes)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    // The format code is 0 because the layout of vertices comes from a declaration, not from the
    // buffer.
    if (FAILED(device_->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr)))
        return nullptr;
    return std::make_unique<VertexBuffer>(held(buffer));
}

std::unique_ptr<IndexBuffer> Device::createIndexBuffer(std::uint32_t count, bool wide)
{
    IDirect3DIndexBuffer9* buffer = nullptr;
    // The device wants bytes, not indices: 300 indices take 600 bytes when narrow and 1200 when
    // wide.
    if (FAILED(device_->CreateIndexBuffer(count * (wide ? 4 : 2), 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
            D3DPOOL_MANAGED, &buffer, nullptr)))
        return nullptr;
    return std::make_unique<IndexBuffer>(held(buffer), count, wide);
}

std::unique_ptr<VertexDeclaration> Device::createDeclaration(const APEX::Element* elements, std::size_t count)
{
    // One entry more than there are elements, for the end marker that Direct3D needs to find the
    // end of the array.
    std::unique_ptr<D3DVERTEXELEMENT9[]> declared(new D3DVERTEXELEMENT9[count + 1]);
    // Each element is declared as a texture coordinate set, whatever it holds, so a vertex shader
    // tells its inputs apart by usage index: index 3 feeds the input declared as texcoord3.
    for (std::size_t i = 0; i < count; ++i)
        declared[i] = {WORD(elements[i].stream), WORD(elements[i].offset), BYTE(declarationType(elements[i].type)),
            D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, BYTE(elements[i].usageIndex)};
    declared[count] = D3DDECL_END();
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (FAILED(device_->CreateVertexDeclaration(declared.get(), &declaration)))
        return nullptr;
    return std::make_unique<VertexDeclaration>(held(declaration));
}

std::unique_ptr<VertexShader> Device::createVertexShader(const std::uint32_t* tokens)
{
    IDirect3DVertexShader9* shader = nullptr;
    // Tokens are 32 bits wide on both sides, so the array is passed on as it stands. Null is
    // refused before the device is asked.
    if (!tokens || FAILED(device_->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens), &shader)))
        return nullptr;
    return std::make_unique<VertexShader>(held(shader));
}

std::unique_ptr<PixelShader> Device::createPixelShader(const std::uint32_t* tokens)
{
    IDirect3DPixelShader9* shader = nullptr;
    if (!tokens || FAILED(device_->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens), &shader)))
        return nullptr;
    return std::make_unique<PixelShader>(held(shader));
}

std::unique_ptr<RenderTarget> Device::createRenderTarget(std::int32_t width, std::int32_t height,
    std::int32_t samples, D3DFORMAT format, bool depthStencil)
{
    // Checked before the casts to UINT, which would turn -1 into 4294967295.
    if (width <= 0 || height <= 0)
        return nullptr;
    const D3DMULTISAMPLE_TYPE multisample = multisampleFor(samples);
    IDirect3DSurface9* colour = nullptr;
    IDirect3DSurface9* resolve = nullptr;
    IDirect3DSurface9* depth = nullptr;
    // Makes up to three surfaces and stops at the first failure. A multisampled colour surface
    // cannot be locked, so a lockable single-sampled one of the same size and format is made
    // beside it; without multisampling the colour surface is lockable itself and there is no
    // second one. The depth-stencil takes the same sample type, as Direct3D requires of surfaces
    // used together. With 4 samples and depth that makes three surfaces, with 1 sample and no
    // depth just one.
    const bool made = SUCCEEDED(device_->CreateRenderTarget(UINT(width), UINT(height), format, multisample,
                          0, multisample == D3DMULTISAMPLE_NONE, &colour, nullptr))
        && (multisample == D3DMULTISAMPLE_NONE
            || SUCCEEDED(device_->CreateRenderTarget(UINT(width), UINT(height), format, D3DMULTISAMPLE_NONE,
                0, 1, &resolve, nullptr)))
        && (!depthStencil
            || SUCCEEDED(device_->CreateDepthStencilSurface(UINT(width), UINT(height), D3DFMT_D24S8, multisample, 0,
                0, &depth, nullptr)));
    // Ownership is taken before the result is looked at, so surfaces made ahead of a failed step
    // are released on return; those not reached are still null.
    Held<IDirect3DSurface9> heldColour(colour), heldResolve(resolve), heldDepth(depth);
    if (!made)
        return nullptr;
    return std::make_unique<RenderTarget>(*device_, width, height, samples, format, std::move(heldColour),
        std::move(heldResolve), std::move(heldDepth));
}

bool Device::setRenderTarget(const RenderTarget& target)
{
    const bool colour = SUCCEEDED(device_->SetRenderTarget(0, target.colour_.get()));
    // Runs even when the colour surface was refused. A target without depth passes null, which
    // unbinds the depth-stencil of the target before it. Direct3D 9 resets the viewport when
    // target 0 is set, so setViewport belongs after this call.
    const bool depth = SUCCEEDED(device_->SetDepthStencilSurface(target.depthStencil_.get()));
    return colour && depth;
}

void Device::beginScene() { device_->BeginScene(); }

void Device::setViewport(std::int32_t width, std::int32_t height)
{
    // Starts at the top left corner and covers the whole depth range from 0 to 1.
    const D3DVIEWPORT9 viewport{0, 0, DWORD(width), DWORD(height), 0.0f, 1.0f};
    device_->SetViewport(&viewport);
}

void Device::setScissor(const RECT* rectangle)
{
    // Null only turns the test off; the last rectangle stays in the device, unused until the test
    // is turned on again.
    if (rectangle)
        device_->SetScissorRect(rectangle);
    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, rectangle ? 1 : 0);
}

void Device::setRenderState(D3DRENDERSTATETYPE state, DWORD value) { device_->SetRenderState(state, value); }

void Device::setTextureStage(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    device_->SetTextureStageState(stage, state, value);
}

void Device::setTexture(std::uint32_t stage, const BaseTexture* texture)
{
    device_->SetTexture(stage, texture ? texture->object() : nullptr);
}

void Device::setSampler(std::uint32_t stage, const APEX::Sampler& sampler)
{
    // One setting serves both magnification and minification.
    const DWORD filter = sampler.filter == APEX::Filter::linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    const DWORD wrap = sampler.wrap == APEX::Wrap::repeat ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    const DWORD mipFilter = sampler.mipFilter == APEX::MipFilter::linear ? D3DTEXF_LINEAR
        : sampler.mipFilter == APEX::MipFilter::point                    ? D3DTEXF_POINT
                                                                         : D3DTEXF_NONE;
    // Writes a state for each field of the sampler, so none of them lingers from the stage's
    // earlier setup. This one is the index of the most detailed level allowed: 2 keeps levels 0
    // and 1 from being read.
    device_->SetSamplerState(stage, D3DSAMP_MAXMIPLEVEL, sampler.maxMipLevel);
    device_->SetSamplerState(stage, D3DSAMP_MAGFILTER, filter);
    device_->SetSamplerState(stage, D3DSAMP_MINFILTER, filter);
    device_->SetSamplerState(stage, D3DSAMP_MIPFILTER, mipFilter);
    device_->SetSamplerState(stage, D3DSAMP_ADDRESSU, wrap);
    device_->SetSamplerState(stage, D3DSAMP_ADDRESSV, wrap);
    device_->SetSamplerState(stage, D3DSAMP_MIPMAPLODBIAS, floatBits(sampler.lodBias));
    device_->SetSamplerState(stage, D3DSAMP_SRGBTEXTURE, sampler.srgb ? 1 : 0);
}

void Device::setStream(std::uint32_t index, const VertexBuffer* buffer, std::uint32_t stride)
{
    // Vertices are read from the start of the buffer, stride bytes apart; a null buffer unbinds
    // the stream.
    device_->SetStreamSource(index, buffer ? buffer->object() : nullptr, 0, stride);
}

void Device::setDeclaration(const VertexDeclaration& declaration)
{
    device_->SetVertexDeclaration(declaration.object());
}

void Device::setIndices(const IndexBuffer& indices) { device_->SetIndices(indices.object()); }

void Device::setVertexConstants(std::uint32_t first, const float* values, std::uint32_t count)
{
    // The count is in registers of four floats: first 4 with count 2 reads 8 floats and fills
    // registers 4 and 5.
    device_->SetVertexShaderConstantF(first, values, count);
}

void Device::setPixelConstants(std::uint32_t first, const float* values, std::uint32_t count)
{
    device_->SetPixelShaderConstantF(first, values, count);
}

bool Device::setVertexShader(const VertexShader* shader)
{
    // Null is passed on and, in Direct3D 9, selects fixed-function vertex processing.
    return SUCCEEDED(device_->SetVertexShader(shader ? shader->object() : nullptr));
}

bool Device::setPixelShader(const PixelShader* shader)
{
    // With null, Direct3D 9 goes back to the texture stage states, which setTextureStage sets.
    return SUCCEEDED(device_->SetPixelShader(shader ? shader->object() : nullptr));
}

bool Device::clear(DWORD flags, D3DCOLOR colour, float depth, DWORD stencil)
{
    // No rectangles are given, so Direct3D clears the current viewport, which may be smaller than
    // the target.
    return SUCCEEDED(device_->Clear(0, nullptr, flags, colour, depth, stencil));
}

bool Device::drawTriangles(std::uint32_t vertexCount, std::uint32_t firstIndex, std::uint32_t triangles)
{
    // Counts triangles, not indices: firstIndex 6 with 2 triangles reads indices 6 to 11. The base
    // and the lowest vertex are 0, so the values read must be below vertexCount.
    return SUCCEEDED(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, firstIndex, triangles));
}

}
