// Reference counts of the software device's objects, and their release (LeakSanitizer checks each process).
#include "platform/d3d9/tests/DeviceFixture.h"

namespace d3d9sw::testing {
namespace {

using DeviceLifetime = DeviceTest;

ULONG countOf(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

TEST_F(DeviceLifetime, CountsAsComCounts)
{
    EXPECT_EQ(countOf(direct3d_), 2u);  // the test's and the device's
    EXPECT_EQ(countOf(device_), 1u);

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(countOf(device_), 2u);
    EXPECT_EQ(countOf(texture), 1u);

    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(2, &level), D3D_OK);
    EXPECT_EQ(countOf(texture), 2u);  // a level counts on its texture
    EXPECT_EQ(level->AddRef(), 3u);
    EXPECT_EQ(level->Release(), 2u);
    EXPECT_EQ(level->Release(), 1u);

    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &target, nullptr), D3D_OK);
    EXPECT_EQ(countOf(device_), 3u);
    ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
    EXPECT_EQ(countOf(target), 1u);  // what the device holds does not show
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(countOf(device_), 1u);
}

TEST_F(DeviceLifetime, BoundObjectsLiveUntilTheDeviceLetsGo)
{
    IDirect3DSurface9* first = nullptr;
    IDirect3DSurface9* second = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &first, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &second, nullptr), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, first), D3D_OK);
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);  // still there
    ASSERT_EQ(device_->SetRenderTarget(0, second), D3D_OK);                              // frees the first
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060, 1.0f, 0), D3D_OK);
    EXPECT_EQ(read(second, 4, 1), (std::vector<std::uint8_t>{0x60, 0x50, 0x40, 0xFF}));
    second->Release();
}

// Every kind of object, some bound, released with the device first: the last object takes the device.
TEST_F(DeviceLifetime, ReleasingEverythingInAnyOrderFreesAll)
{
    IDirect3DTexture9* texture = nullptr;
    IDirect3DCubeTexture9* cube = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* depth = nullptr;
    IDirect3DSurface9* plain = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    ASSERT_EQ(device_->CreateTexture(8, 8, 0, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                     nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateCubeTexture(8, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vertices, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_A16B16G16R16F, D3DMULTISAMPLE_4_SAMPLES, 0, 0, &target,
                                          nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0, &depth, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    EXPECT_EQ(countOf(device_), 9u);

    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(device_->SetRenderTarget(0, level), D3D_OK);
    EXPECT_EQ(device_->SetDepthStencilSurface(depth), D3D_OK);
    EXPECT_EQ(device_->SetTexture(0, cube), D3D_OK);
    EXPECT_EQ(device_->SetTexture(1, texture), D3D_OK);
    EXPECT_EQ(device_->SetStreamSource(0, vertices, 0, 12), D3D_OK);
    EXPECT_EQ(device_->SetIndices(indices), D3D_OK);
    EXPECT_EQ(device_->SetVertexDeclaration(declaration), D3D_OK);

    EXPECT_EQ(device_->Release(), 8u);
    device_ = nullptr;
    for (IUnknown* object : std::initializer_list<IUnknown*>{cube, vertices, indices, depth, plain})
        EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(texture->Release(), 1u);  // the level holds its texture
    EXPECT_EQ(level->Release(), 0u);
    EXPECT_EQ(declaration->Release(), 0u);
    EXPECT_EQ(countOf(direct3d_), 2u);
    EXPECT_EQ(target->Release(), 0u);  // the last: the device goes with it
    EXPECT_EQ(countOf(direct3d_), 1u);
}

}
}
