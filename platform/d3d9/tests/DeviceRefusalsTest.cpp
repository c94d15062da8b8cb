// What Direct3D 9 refuses, the software device refuses with D3DERR_INVALIDCALL; memory it cannot have fails.
#include "platform/d3d9/tests/DeviceFixture.h"

#include <functional>

namespace d3d9sw::testing {
namespace {

class DeviceRefusals : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_EQ(device_->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, managed_.out(), nullptr), D3D_OK);
        ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, plain_.out(), nullptr), D3D_OK);
        ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         renderTexture_.out(), nullptr),
                  D3D_OK);
        ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT, dxt_.out(), nullptr), D3D_OK);
        ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, 0,
                                              multisampled_.out(), nullptr),
                  D3D_OK);
        ASSERT_EQ(device_->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0, depth_.out(),
                                                     nullptr),
                  D3D_OK);
        renderTarget(8, 8, D3DFMT_A8R8G8B8, target_);
        systemSurface(8, 8, D3DFMT_A8R8G8B8, system_);
        systemSurface(8, 8, D3DFMT_R5G6B5, system565_);
        systemSurface(4, 4, D3DFMT_A8R8G8B8, systemSmall_);
        systemSurface(8, 8, D3DFMT_DXT1, systemDxt_);
        ASSERT_EQ(managed_->GetSurfaceLevel(0, managedLevel_.out()), D3D_OK);
        ASSERT_EQ(plain_->GetSurfaceLevel(0, plainLevel_.out()), D3D_OK);
        ASSERT_EQ(renderTexture_->GetSurfaceLevel(0, renderLevel_.out()), D3D_OK);
        ASSERT_EQ(dxt_->GetSurfaceLevel(0, dxtLevel_.out()), D3D_OK);
    }

    Held<IDirect3DTexture9> managed_, plain_, renderTexture_, dxt_;
    Held<IDirect3DSurface9> multisampled_, depth_, target_, system_, system565_, systemSmall_, systemDxt_;
    Held<IDirect3DSurface9> managedLevel_, plainLevel_, renderLevel_, dxtLevel_;
};

TEST_F(DeviceRefusals, RefusesWhatDirect3D9Refuses)
{
    IDirect3DDevice9* d = device_;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DCubeTexture9* cube = nullptr;
    IDirect3DSurface9* surface = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    D3DLOCKED_RECT locked{};
    const RECT outside = {4, 4, 9, 8};
    const RECT unaligned = {2, 0, 6, 4};
    const RECT half = {0, 0, 4, 4};
    const POINT late = {5, 5};
    const float constants[8] = {};
    const D3DVERTEXELEMENT9 badStream[] = {{16, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    const std::vector<D3DVERTEXELEMENT9> unterminated(MAXD3DDECLLENGTH + 1,
                                                      {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0});
    const struct {
        const char* call;
        std::function<HRESULT()> attempt;
    } refused[] = {
        {"texture of width 0", [&] { return d->CreateTexture(0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr); }},
        {"texture over the caps", [&] { return d->CreateTexture(8193, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr); }},
        {"texture of height -1", [&] { return d->CreateTexture(8, UINT(-1), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr); }},
        {"more levels than the chain", [&] { return d->CreateTexture(8, 8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr); }},
        {"managed render-target texture", [&] { return d->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr); }},
        {"compressed render-target texture", [&] { return d->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_DXT5, D3DPOOL_DEFAULT, &texture, nullptr); }},
        {"dynamic texture", [&] { return d->CreateTexture(8, 8, 1, 0x200, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr); }},
        {"depth texture", [&] { return d->CreateTexture(8, 8, 1, 0, D3DFMT_D24S8, D3DPOOL_DEFAULT, &texture, nullptr); }},
        {"system-memory texture", [&] { return d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &texture, nullptr); }},
        {"unknown format", [&] { return d->CreateTexture(8, 8, 1, 0, D3DFORMAT(22), D3DPOOL_MANAGED, &texture, nullptr); }},
        {"cube over the caps", [&] { return d->CreateCubeTexture(16384, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr); }},
        {"compressed render target", [&] { return d->CreateRenderTarget(8, 8, D3DFMT_DXT1, D3DMULTISAMPLE_NONE, 0, 0, &surface, nullptr); }},
        {"render target over the caps", [&] { return d->CreateRenderTarget(8, 8192 * 2, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &surface, nullptr); }},
        {"17 samples", [&] { return d->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_TYPE(17), 0, 0, &surface, nullptr); }},
        {"colour depth surface", [&] { return d->CreateDepthStencilSurface(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &surface, nullptr); }},
        {"default-pool plain surface", [&] { return d->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &surface, nullptr); }},
        {"depth plain surface", [&] { return d->CreateOffscreenPlainSurface(8, 8, D3DFMT_D24S8, D3DPOOL_SYSTEMMEM, &surface, nullptr); }},
        {"empty index buffer", [&] { return d->CreateIndexBuffer(0, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices, nullptr); }},
        {"index buffer of colours", [&] { return d->CreateIndexBuffer(8, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &indices, nullptr); }},
        {"empty vertex buffer", [&] { return d->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &vertices, nullptr); }},
        {"declaration of stream 16", [&] { return d->CreateVertexDeclaration(badStream, &declaration); }},
        {"declaration without end", [&] { return d->CreateVertexDeclaration(unterminated.data(), &declaration); }},
        {"lock of a default-pool texture", [&] { return plain_->LockRect(0, &locked, nullptr, 0); }},
        {"lock of a level past the chain", [&] { return managed_->LockRect(4, &locked, nullptr, 0); }},
        {"lock of an unlockable target", [&] { return target_->LockRect(&locked, nullptr, 0); }},
        {"lock of a depth surface", [&] { return depth_->LockRect(&locked, nullptr, 0); }},
        {"lock reaching outside", [&] { return system_->LockRect(&locked, &outside, 0); }},
        {"lock cutting DXT blocks", [&] { return systemDxt_->LockRect(&locked, &unaligned, 0); }},
        {"unlock of what is not locked", [&] { return system_->UnlockRect(); }},
        {"update from the default pool", [&] { return d->UpdateSurface(renderLevel_.get(), nullptr, target_.get(), nullptr); }},
        {"update into the managed pool", [&] { return d->UpdateSurface(system_.get(), nullptr, managedLevel_.get(), nullptr); }},
        {"update across formats", [&] { return d->UpdateSurface(system565_.get(), nullptr, renderLevel_.get(), nullptr); }},
        {"update past the destination", [&] { return d->UpdateSurface(system_.get(), &half, renderLevel_.get(), &late); }},
        {"update into a multisampled target", [&] { return d->UpdateSurface(system_.get(), nullptr, multisampled_.get(), nullptr); }},
        {"update cutting DXT blocks", [&] { return d->UpdateSurface(systemDxt_.get(), &unaligned, dxtLevel_.get(), nullptr); }},
        {"stretch from a compressed level", [&] { return d->StretchRect(dxtLevel_.get(), nullptr, target_.get(), nullptr, D3DTEXF_POINT); }},
        {"stretch from a managed level", [&] { return d->StretchRect(managedLevel_.get(), nullptr, target_.get(), nullptr, D3DTEXF_POINT); }},
        {"stretch from a plain texture", [&] { return d->StretchRect(plainLevel_.get(), nullptr, target_.get(), nullptr, D3DTEXF_POINT); }},
        {"stretch from system memory", [&] { return d->StretchRect(system_.get(), nullptr, target_.get(), nullptr, D3DTEXF_POINT); }},
        {"stretch into a plain texture", [&] { return d->StretchRect(target_.get(), nullptr, plainLevel_.get(), nullptr, D3DTEXF_POINT); }},
        {"stretch onto itself", [&] { return d->StretchRect(target_.get(), &half, target_.get(), nullptr, D3DTEXF_POINT); }},
        {"stretch with anisotropy", [&] { return d->StretchRect(target_.get(), nullptr, renderLevel_.get(), nullptr, D3DTEXF_ANISOTROPIC); }},
        {"stretch from outside", [&] { return d->StretchRect(target_.get(), &outside, renderLevel_.get(), nullptr, D3DTEXF_POINT); }},
        {"stretch scaling into multisamples", [&] { return d->StretchRect(target_.get(), &half, multisampled_.get(), nullptr, D3DTEXF_LINEAR); }},
        {"read back a plain texture", [&] { return d->GetRenderTargetData(plainLevel_.get(), system_.get()); }},
        {"read back multisamples", [&] { return d->GetRenderTargetData(multisampled_.get(), system_.get()); }},
        {"read back into another size", [&] { return d->GetRenderTargetData(target_.get(), systemSmall_.get()); }},
        {"read back into another format", [&] { return d->GetRenderTargetData(target_.get(), system565_.get()); }},
        {"read back into the default pool", [&] { return d->GetRenderTargetData(target_.get(), renderLevel_.get()); }},
        {"clear depth without a depth surface", [&] { return d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }},
        {"clear of rectangles", [&] { return d->Clear(1, &half, D3DCLEAR_TARGET, 0, 1.0f, 0); }},
        {"clear of nothing", [&] { return d->Clear(0, nullptr, 0, 0, 1.0f, 0); }},
        {"second render target", [&] { return d->SetRenderTarget(1, target_.get()); }},
        {"no render target", [&] { return d->SetRenderTarget(0, nullptr); }},
        {"plain surface as target", [&] { return d->SetRenderTarget(0, system_.get()); }},
        {"colour surface as depth", [&] { return d->SetDepthStencilSurface(target_.get()); }},
        {"texture stage 16", [&] { return d->SetTexture(16, managed_.get()); }},
        {"sampler 16", [&] { return d->SetSamplerState(16, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR); }},
        {"render state 256", [&] { return d->SetRenderState(D3DRENDERSTATETYPE(256), 0); }},
        {"stream 16", [&] { return d->SetStreamSource(16, nullptr, 0, 0); }},
        {"constants past 256", [&] { return d->SetVertexShaderConstantF(255, constants, 2); }},
        {"end without a scene", [&] { return d->EndScene(); }},
    };
    for (const auto& r : refused)
        EXPECT_EQ(r.attempt(), D3DERR_INVALIDCALL) << r.call;
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(d->BeginScene(), D3D_OK);
    EXPECT_EQ(d->BeginScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(system_->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(system_->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->UpdateSurface(system_.get(), nullptr, renderLevel_.get(), nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(system_->UnlockRect(), D3D_OK);
}

TEST_F(DeviceRefusals, DeviceCreationRefusesWhatItCannotMake)
{
    D3DPRESENT_PARAMETERS fullScreen = windowedParameters();
    fullScreen.Windowed = 0;
    D3DPRESENT_PARAMETERS windowed = windowedParameters();
    const struct {
        UINT adapter;
        D3DDEVTYPE type;
        DWORD flags;
        D3DPRESENT_PARAMETERS* parameters;
        HRESULT expected;
    } cases[] = {
        {1, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &windowed, D3DERR_INVALIDCALL},
        {0, D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &windowed, D3DERR_NOTAVAILABLE},
        {0, D3DDEVTYPE_HAL, 0, &windowed, D3DERR_INVALIDCALL},
        {0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING, &windowed,
         D3DERR_INVALIDCALL},
        {0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, &fullScreen, D3DERR_INVALIDCALL},
        {0, D3DDEVTYPE_HAL, D3DCREATE_MIXED_VERTEXPROCESSING, nullptr, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(this);
        EXPECT_EQ(direct3d_->CreateDevice(c.adapter, c.type, nullptr, c.flags, c.parameters, &device), c.expected);
        EXPECT_EQ(device, nullptr);
    }
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
}

TEST_F(DeviceRefusals, MemoryThatCannotBeHadFailsTheCall)
{
    resetTestHooks();
    TestHooks hooks;
    hooks.editCaps = [](D3DCAPS9& caps) {
        caps.MaxTextureWidth = caps.MaxTextureHeight = 1u << 30;
        caps.MaxTextureAspectRatio = 0;
    };
    setTestHooks(hooks);
    Held<IDirect3D9> direct3d;
    *direct3d.out() = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    Held<IDirect3DDevice9> large;
    ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                      large.out()),
              D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    // 2^20 squared texels of 16 bytes: 16 TiB, which a 32-bit size would wrap to nothing.
    EXPECT_EQ(large->CreateTexture(1u << 20, 1u << 20, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &texture, nullptr),
              E_OUTOFMEMORY);
    EXPECT_EQ(large->CreateTexture(1u << 28, 1, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &texture, nullptr),
              E_OUTOFMEMORY);  // a pitch of 4 GiB does not fit the lock's INT
    EXPECT_EQ(large->CreateRenderTarget(1u << 20, 1u << 20, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &surface,
                                        nullptr),
              E_OUTOFMEMORY);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(surface, nullptr);
    large->AddRef();
    EXPECT_EQ(large->Release(), 1u);  // nothing half-made holds the device
}

}
}
