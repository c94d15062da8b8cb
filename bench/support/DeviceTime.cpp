// DeviceTime.cpp: devices that forward every call to the software device and add the time it took.
#include "bench/support/DeviceTime.h"

#include "platform/d3d9/D3D9.h"

#include <chrono>

namespace threed::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Off at the start, so that devices and resources can be set up without entering the totals.
bool timing = false;
// The totals are shared by all timed devices and are not kept per device. They are plain variables
// without a lock, so device calls and the functions that read or reset them belong on one thread.
std::uint64_t calls = 0;
// Kept in the clock's own ticks, so that adding up many short calls loses nothing to rounding;
// deviceTime converts to seconds once.
Clock::duration inside{};

// Every method of TimedDevice passes its forwarding call here as a lambda. The lambda captures by
// reference, which is sound because it runs before the method returns.
template <class Call>
HRESULT timed(Call&& call)
{
    // With timing off the call goes straight through, without reading the clock or touching the
    // totals.
    if (!timing)
        return call();
    const Clock::time_point start = Clock::now();
    const HRESULT result = call();
    // A call that returns an error is added like any other, and its result reaches the caller
    // unchanged. Three calls of 2 microseconds each leave 6 microseconds here and 3 in calls.
    inside += Clock::now() - start;
    ++calls;
    return result;
}

// An object that holds one reference of the object it forwards to, and counts its own.
template <class Interface>
class Forwarding : public Interface {
public:
    // Takes over the reference the caller holds, without an AddRef of its own, so the caller must
    // not release the target afterwards. The target must not be null, since no method checks it.
    explicit Forwarding(Interface* target) : target_(target) {}

    // Counts only holders of the wrapper. The target keeps seeing a single reference, however many
    // there are here.
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        // The count is copied to a local because the member is gone after the delete, while the
        // value must still be returned.
        const ULONG left = --references_;
        if (left == 0) {
            // The one reference taken over at construction is given back here, exactly once, when
            // the last holder lets go.
            target_->Release();
            delete this;
        }
        return left;
    }

protected:
    // Protected, so that outside code cannot delete a wrapper or put one on the stack; its life
    // ends only through Release.
    virtual ~Forwarding() = default;

    Interface* const target_;

private:
    // Starts at 1 for whoever receives the new object, as COM expects of a function that creates
    // one.
    ULONG references_ = 1;
};

// Only calls on the device itself are timed. Textures, buffers, surfaces and shaders come back as
// the target made them, so calls on those objects bypass the totals. For the same reason they can
// be passed back in, as to SetTexture or SetRenderTarget, without unwrapping.
class TimedDevice final : public Forwarding<IDirect3DDevice9> {
public:
    using Forwarding::Forwarding;

    HRESULT GetDeviceCaps(D3DCAPS9* caps) override { return timed([&] { return target_->GetDeviceCaps(caps); }); }
    // The target writes the new texture straight into the caller's pointer, and the other creating
    // methods work the same way. Their time counts too, so resources made while timing is on add
    // to the totals.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) override
    {
        return timed(
            [&] { return target_->CreateTexture(width, height, levels, usage, format, pool, texture, shared); });
    }
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE* shared) override
    {
        return timed([&] { return target_->CreateCubeTexture(edge, levels, usage, format, pool, texture, shared); });
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* shared) override
    {
        return timed([&] { return target_->CreateVertexBuffer(length, usage, fvf, pool, buffer, shared); });
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                              HANDLE* shared) override
    {
        return timed([&] { return target_->CreateIndexBuffer(length, usage, format, pool, buffer, shared); });
    }
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality,
                               BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) override
    {
        return timed([&] {
            return target_->CreateRenderTarget(width, height, format, samples, quality, lockable, surface, shared);
        });
    }
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface, HANDLE* shared) override
    {
        return timed([&] {
            return target_->CreateDepthStencilSurface(width, height, format, samples, quality, discard, surface,
                                                      shared);
        });
    }
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override
    {
        return timed(
            [&] { return target_->CreateOffscreenPlainSurface(width, height, format, pool, surface, shared); });
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override
    {
        return timed([&] { return target_->CreateVertexDeclaration(elements, declaration); });
    }
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override
    {
        return timed([&] { return target_->CreateVertexShader(function, shader); });
    }
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override
    {
        return timed([&] { return target_->CreatePixelShader(function, shader); });
    }
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                          const POINT* point) override
    {
        return timed([&] { return target_->UpdateSurface(source, sourceRect, destination, point); });
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* destination) override
    {
        return timed([&] { return target_->GetRenderTargetData(target, destination); });
    }
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const RECT* destinationRect, D3DTEXTUREFILTERTYPE filter) override
    {
        return timed([&] { return target_->StretchRect(source, sourceRect, destination, destinationRect, filter); });
    }
    HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override
    {
        return timed([&] { return target_->Clear(count, rects, flags, colour, z, stencil); });
    }
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* target) override
    {
        return timed([&] { return target_->SetRenderTarget(index, target); });
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override
    {
        return timed([&] { return target_->SetDepthStencilSurface(surface); });
    }
    // Scene brackets count as calls like any other: an otherwise empty scene still adds 2.
    HRESULT BeginScene() override { return timed([&] { return target_->BeginScene(); }); }
    HRESULT EndScene() override { return timed([&] { return target_->EndScene(); }); }
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override
    {
        return timed([&] { return target_->SetViewport(viewport); });
    }
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override
    {
        return timed([&] { return target_->GetViewport(viewport); });
    }
    HRESULT SetScissorRect(const RECT* rect) override { return timed([&] { return target_->SetScissorRect(rect); }); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        return timed([&] { return target_->SetRenderState(state, value); });
    }
    // Queries are timed as well as changes, so code that reads state back before setting it shows
    // up as two calls.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        return timed([&] { return target_->GetRenderState(state, value); });
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        return timed([&] { return target_->SetSamplerState(sampler, type, value); });
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        return timed([&] { return target_->SetTextureStageState(stage, type, value); });
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override
    {
        return timed([&] { return target_->SetTexture(stage, texture); });
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override
    {
        return timed([&] { return target_->SetVertexDeclaration(declaration); });
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* data, UINT offset, UINT stride) override
    {
        return timed([&] { return target_->SetStreamSource(stream, data, offset, stride); });
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override
    {
        return timed([&] { return target_->SetIndices(indices); });
    }
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override
    {
        return timed([&] { return target_->SetVertexShaderConstantF(start, data, count); });
    }
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override
    {
        return timed([&] { return target_->SetPixelShaderConstantF(start, data, count); });
    }
    // What is measured is the time until the target returns. Work it put off would be charged to
    // the later call that carries it out.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertices, UINT startIndex,
                                 UINT primitives) override
    {
        return timed([&] {
            return target_->DrawIndexedPrimitive(type, baseVertex, minIndex, vertices, startIndex, primitives);
        });
    }
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override
    {
        return timed([&] { return target_->SetVertexShader(shader); });
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override
    {
        return timed([&] { return target_->SetPixelShader(shader); });
    }

};

// Hands out timed devices over the devices of the object it forwards to.
class TimedDirect3D final : public Forwarding<IDirect3D9> {
public:
    using Forwarding::Forwarding;

    // Calls on this object are forwarded without timing; the totals concern devices only.
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override
    {
        return target_->GetAdapterIdentifier(adapter, flags, identifier);
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* presentation, IDirect3DDevice9** device) override
    {
        const HRESULT result = target_->CreateDevice(adapter, type, window, behaviour, presentation, device);
        // An HRESULT of zero or more means success. On failure the caller's pointer stays as the
        // target left it, and nothing is wrapped.
        if (result >= 0 && device && *device)
            *device = new TimedDevice(*device);
        return result;
    }

};

}

// Switching does not clear the totals, so timing can be paused around untimed work and resumed.
void setDeviceTiming(bool on)
{
    timing = on;
}

// Leaves the switch as it is. Call it before a measured stretch, or the figures include what
// earlier ones added.
void resetDeviceTime()
{
    calls = 0;
    inside = {};
}

// Reading neither stops the timing nor clears the totals, so two readings can be subtracted to get
// the share of the work between them.
DeviceTime deviceTime()
{
    return {calls, std::chrono::duration<double>(inside).count()};
}

}

// The linker sends every call of Direct3DCreate9 here (`--wrap` of its mangled name) and the real one to
// __real_...; the bench's devices are then the timed ones.
extern "C" IDirect3D9* __real__Z15Direct3DCreate9j(UINT version);

// The name must be __wrap_ followed by the exact mangled name, which extern "C" keeps from being
// mangled again. In that name 15 is the length of Direct3DCreate9 and j stands for an unsigned int
// parameter, so a changed signature needs new names here and in the linker option.
extern "C" IDirect3D9* __wrap__Z15Direct3DCreate9j(UINT version)
{
    IDirect3D9* direct3d = __real__Z15Direct3DCreate9j(version);
    // A failed creation stays null for the caller to see. Otherwise the wrapper takes over the
    // reference just returned.
    return direct3d ? new threed::bench::TimedDirect3D(direct3d) : nullptr;
}
