// The process-wide test hooks, the caps the device reports, and the state its setters store.
#include "platform/d3d9/tests/DeviceFixture.h"

#include "platform/d3d9/Device.h"

#include <cstring>

namespace d3d9sw::testing {
namespace {

// Makes a Direct3D object and a device after the hooks are set, as the hooks require.
struct HookedDevice {
    // Creation failures are not asserted here, since some tests ask for them. The caller has to
    // check `direct3d`, `result` and `device` before use.
    explicit HookedDevice(TestHooks hooks)
    {
        setTestHooks(std::move(hooks));
        *direct3d.out() = Direct3DCreate9(D3D_SDK_VERSION);
        // Without a Direct3D object `result` keeps its initial error and `device` stays null.
        if (!direct3d.get())
            return;
        D3DPRESENT_PARAMETERS parameters = windowedParameters();
        result = direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                        device.out());
    }
    // The hooks are shared by the process, so they are reset for the next test. This body runs
    // before the members are destroyed, so the device and the Direct3D object are released with
    // the hooks already reset.
    ~HookedDevice() { resetTestHooks(); }

    // Members are destroyed in reverse order, so the device declared after this one is released
    // first.
    Held<IDirect3D9> direct3d;
    Held<IDirect3DDevice9> device;
    // Starts as an error so that an early return from the constructor cannot pass for success.
    HRESULT result = D3DERR_INVALIDCALL;
};

TEST(TestHooks, FailCreationAndSetAdapterIdsAndCaps)
{
    {
        // The block ends the life of `made` and with it these hooks, before the next set is
        // installed.
        TestHooks hooks;
        hooks.failDirect3DCreate = true;
        HookedDevice made(hooks);
        EXPECT_EQ(made.direct3d.get(), nullptr);
    }
    {
        TestHooks hooks;
        hooks.failCreateDevice = true;
        HookedDevice made(hooks);
        EXPECT_EQ(made.result, D3DERR_NOTAVAILABLE);
        EXPECT_EQ(made.device.get(), nullptr);
    }
    TestHooks hooks;
    hooks.vendorId = 0x8086;
    hooks.deviceId = 0x2A42;
    // The edit has to reach both what `GetDeviceCaps` reports and what the create calls accept;
    // the texture below checks the second.
    hooks.editCaps = [](D3DCAPS9& caps) { caps.MaxTextureWidth = 2048; };
    HookedDevice made(hooks);
    ASSERT_EQ(made.result, D3D_OK);
    D3DADAPTER_IDENTIFIER9 identifier{};
    ASSERT_EQ(made.direct3d->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
    EXPECT_EQ(identifier.VendorId, 0x8086u);
    EXPECT_EQ(identifier.DeviceId, 0x2A42u);
    D3DCAPS9 caps{};
    ASSERT_EQ(made.device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureWidth, 2048u);
    IDirect3DTexture9* texture = nullptr;
    // A width of 4096 is within the unedited limit of 8192 but above the edited 2048.
    EXPECT_EQ(made.device->CreateTexture(4096, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);  // the device keeps to the caps it reports
}

TEST(TestHooks, CallLogHasOneLinePerCallWithItsArguments)
{
    TestHooks hooks;
    hooks.logCalls = true;
    HookedDevice made(hooks);
    ASSERT_EQ(made.result, D3D_OK);
    // Taking the log also empties it, so the comparison below sees only the calls made from here
    // on.
    takeCallLog();  // the device's own set-up
    Held<IDirect3DSurface9> target;
    const RECT scissor = {1, 2, 3, 4};
    const float constant[4] = {-0.5f, 0.25f, 0, 1};
    ASSERT_EQ(made.device->CreateRenderTarget(16, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, target.out(), nullptr),
              D3D_OK);
    // The results of these calls are not checked, as only their log lines matter here.
    made.device->SetRenderTarget(0, target.get());
    made.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    made.device->SetScissorRect(&scissor);
    made.device->SetVertexShaderConstantF(3, constant, 1);
    made.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    made.device->SetTexture(2, nullptr);
    // Enum values and flags are logged as decimal numbers: format 21 is A8R8G8B8 and 4278190080 is
    // 0xFF000000. Objects appear as numbers after `#`, structures and arrays by content.
    // `CreateRenderTarget` logs six of its eight arguments, without the output pointer and the
    // shared handle.
    EXPECT_EQ(takeCallLog(), (std::vector<std::string>{
                                 "CreateRenderTarget(16, 8, 21, 0, 0, 0)",
                                 "SetRenderTarget(0, #2)"  /* #1 is the back buffer */,
                                 "SetRenderState(22, 1)",
                                 "SetScissorRect((1 2 3 4))",
                                 "SetVertexShaderConstantF(3, [-0.5 0.25 0 1], 1)",
                                 "Clear(0, null, 1, 4278190080, 1, 0)",
                                 "SetTexture(2, null)",
                             }));
}

TEST(DeviceCaps, PassTheRenderStageChecks)
{
    // The braces matter: `made(TestHooks())` in parentheses would declare a function instead of an
    // object.
    HookedDevice made{TestHooks()};
    D3DCAPS9 caps{};
    ASSERT_EQ(made.device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.StencilCaps, 0x1FFu);
    // Masked checks such as this one require the named bits and allow others, while the unmasked
    // ones fix the whole value.
    EXPECT_EQ(caps.ZCmpCaps & 0xFF, 0xFFu);
    EXPECT_EQ(caps.DevCaps2 & 0x41, 0x41u);
    EXPECT_EQ(caps.PS20Caps.Caps, 0x1Fu);
    EXPECT_EQ(caps.MaxTextureWidth, 8192u);
    EXPECT_EQ(caps.MaxTextureHeight, 8192u);
    EXPECT_GE(caps.MaxTextureAspectRatio, 8192u);
    EXPECT_EQ(caps.MaxStreams, 16u);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
    EXPECT_EQ(caps.VS20Caps.NumTemps, 32);
    EXPECT_EQ(caps.PS20Caps.NumTemps, 32);
}

TEST(DeviceState, SettersStoreWhatADrawReads)
{
    HookedDevice made{TestHooks()};
    IDirect3DDevice9* device = made.device.get();
    // A reference to the device's live state, so the setter calls below show through it without
    // fetching it again.
    const auto& state = static_cast<Device*>(device)->state();
    // These are the defaults of a new device and have to be read before any setter runs.
    EXPECT_EQ(state.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
    EXPECT_EQ(state.renderStates[D3DRS_COLORWRITEENABLE], 0xFu);
    Held<IDirect3DSurface9> target;
    Held<IDirect3DVertexBuffer9> vertices;
    Held<IDirect3DTexture9> texture;
    ASSERT_EQ(device->CreateRenderTarget(32, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, target.out(), nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(48, 0, 0, D3DPOOL_DEFAULT, vertices.out(), nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, texture.out(), nullptr), D3D_OK);
    // Smaller than the 32 by 16 target, so that the reset of the viewport below can be seen.
    const D3DVIEWPORT9 small = {0, 0, 8, 8, 0.0f, 1.0f};
    ASSERT_EQ(device->SetRenderTarget(0, target.get()), D3D_OK);
    ASSERT_EQ(device->SetViewport(&small), D3D_OK);
    // Binding the same target a second time still resets the viewport, from 8 by 8 back to 32 by
    // 16.
    ASSERT_EQ(device->SetRenderTarget(0, target.get()), D3D_OK);
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, 32u);  // a new target takes the whole of it
    EXPECT_EQ(viewport.Height, 16u);
    EXPECT_EQ(device->SetSamplerState(3, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    EXPECT_EQ(device->SetTextureStageState(7, D3DTSS_TEXCOORDINDEX, 7), D3D_OK);
    EXPECT_EQ(device->SetStreamSource(5, vertices.get(), 12, 24), D3D_OK);
    EXPECT_EQ(device->SetTexture(3, texture.get()), D3D_OK);
    const float pixel[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The count is in registers of four floats, so the eight values fill registers 26 and 27.
    EXPECT_EQ(device->SetPixelShaderConstantF(26, pixel, 2), D3D_OK);
    EXPECT_EQ(state.samplerStates[3][D3DSAMP_MINFILTER], DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(state.textureStageStates[7][D3DTSS_TEXCOORDINDEX], 7u);
    EXPECT_EQ(state.streams[5].offset, 12u);
    EXPECT_EQ(state.streams[5].stride, 24u);
    // The last float, 8, lands in w of register 27, at index 26 * 4 + 7 = 111.
    EXPECT_EQ(state.pixelConstants[26 * 4 + 7], 8.0f);
    // A bound texture reads back as float4 texels: DXT1 black-to-white, index 3 (a third).
    ASSERT_NE(state.textures[3].get(), nullptr);
    D3DLOCKED_RECT locked{};
    // The texture is already bound when its texels are written, so the fetch below also shows that
    // the binding refers to the texture itself and not to a copy of its content.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The first colour, 0xFFFF, is greater than the second, 0, which selects the DXT1 mode with
    // four opaque colours. Index 3 is then (white + 2 * black) / 3 = 85 / 255. The other order
    // would make index 3 transparent black.
    const std::uint8_t block[8] = {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // A 4 by 4 DXT1 level is a single 8-byte block, so no pitch is needed.
    std::memcpy(locked.pBits, block, 8);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    const Float4 texel = state.textures[3].get()->level(0, 0).image().fetch(1, 2);
    EXPECT_FLOAT_EQ(texel[0], 85.0f / 255.0f);
    EXPECT_FLOAT_EQ(texel[3], 1.0f);
}

}
}
