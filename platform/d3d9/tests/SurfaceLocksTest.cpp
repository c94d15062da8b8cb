// Locks: pitches per format and level, the address of a locked rectangle, and buffer ranges.
#include "platform/d3d9/tests/DeviceFixture.h"

namespace d3d9sw::testing {
namespace {

using SurfaceLocks = DeviceTest;

// The pitch is the bytes of a level's row of texels, or of 4 by 4 blocks for DXT formats, rounded
// up to a multiple of 16. The table mixes rows that already fit with rows that need padding, and
// includes levels smaller than a block.
TEST_F(SurfaceLocks, PitchesPerFormatAndLevelArePaddedTo16Bytes)
{
    // A8R8G8B8 at width 5 needs 20 bytes and gets 32; its level 1 is 2 wide, 8 bytes, and gets 16.
    // DXT1 at width 16 has 4 blocks of 8 bytes, 32. Its level 4 is 1 texel wide but still needs a
    // whole block, 8 bytes padded to 16.
    const struct {
        D3DFORMAT format;
        UINT width;
        UINT level;
        INT pitch;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 64, 0, 256},  {D3DFMT_A8R8G8B8, 5, 0, 32},      {D3DFMT_A8R8G8B8, 5, 1, 16},
        {D3DFMT_R5G6B5, 3, 0, 16},      {D3DFMT_A4R4G4B4, 24, 0, 48},     {D3DFMT_R32F, 7, 0, 32},
        {D3DFMT_G16R16F, 9, 0, 48},     {D3DFMT_G32R32F, 3, 0, 32},       {D3DFMT_A16B16G16R16F, 6, 0, 48},
        {D3DFMT_A32B32G32R32F, 3, 0, 48}, {D3DFMT_A32B32G32R32F, 3, 1, 16}, {D3DFMT_DXT1, 16, 0, 32},
        {D3DFMT_DXT1, 16, 2, 16},       {D3DFMT_DXT1, 16, 4, 16},         {D3DFMT_DXT5, 13, 0, 64},
        {D3DFMT_DXT5, 13, 2, 16},
    };
    for (const auto& c : cases) {
        Held<IDirect3DTexture9> texture;
        // A level count of 0 asks for the full chain down to 1 by 1, so the deeper levels in the
        // table exist. Width 16, for example, has levels 0 to 4.
        ASSERT_EQ(device_->CreateTexture(c.width, 4, 0, 0, c.format, D3DPOOL_MANAGED, texture.out(), nullptr), D3D_OK);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(c.level, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, std::max<UINT>(1, c.width >> c.level));
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(c.level, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(locked.Pitch, c.pitch) << c.format << " width " << c.width << " level " << c.level;
        EXPECT_EQ(texture->UnlockRect(c.level), D3D_OK);
    }
}

TEST_F(SurfaceLocks, ARectangleLocksAtItsFirstTexelOrBlock)
{
    Held<IDirect3DSurface9> plain;
    Held<IDirect3DSurface9> dxt;
    systemSurface(16, 16, D3DFMT_A16B16G16R16F, plain);
    systemSurface(16, 16, D3DFMT_DXT5, dxt);
    // The row pitch is 16 * 8 = 128, so the texel at column 3, row 2 starts at byte 2 * 128 + 3 *
    // 8 = 280.
    const RECT texels = {3, 2, 5, 16};
    // The edges lie on multiples of 4, on block borders. Texel (4, 8) is in block column 1 of
    // block row 2; with 4 blocks of 16 bytes in a row, that is byte 2 * 64 + 16 = 144.
    const RECT blocks = {4, 8, 16, 16};
    for (const auto& [surface, rect, offset] :
         {std::tuple{plain.get(), texels, 2 * 128 + 3 * 8}, std::tuple{dxt.get(), blocks, 2 * 64 + 1 * 16}}) {
        // The two locks follow one another, as the first must end before the second. Comparing
        // their addresses relies on the storage staying in place between them.
        D3DLOCKED_RECT whole{};
        D3DLOCKED_RECT part{};
        ASSERT_EQ(surface->LockRect(&whole, nullptr, 0), D3D_OK);
        ASSERT_EQ(surface->UnlockRect(), D3D_OK);
        ASSERT_EQ(surface->LockRect(&part, &rect, 0), D3D_OK);
        ASSERT_EQ(surface->UnlockRect(), D3D_OK);
        EXPECT_EQ(static_cast<std::uint8_t*>(part.pBits) - static_cast<std::uint8_t*>(whole.pBits), offset);
        // A partial lock keeps the pitch of the whole surface, so a caller steps between rows in
        // the same way.
        EXPECT_EQ(part.Pitch, whole.Pitch);
    }
}

TEST_F(SurfaceLocks, CubeFacesAreSeparateAndBuffersLockByRange)
{
    Held<IDirect3DCubeTexture9> cube;
    ASSERT_EQ(device_->CreateCubeTexture(4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.out(), nullptr), D3D_OK);
    // Edge 4 gives levels of 4, 2 and 1.
    EXPECT_EQ(cube->GetLevelCount(), 3u);
    D3DLOCKED_RECT x{};
    D3DLOCKED_RECT y{};
    // Both locks are open at once, so a lock belongs to a face and level and not to the whole
    // cube.
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0, &x, nullptr, 0), D3D_OK);
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &y, nullptr, 0), D3D_OK);  // another face: no conflict
    EXPECT_NE(x.pBits, y.pBits);
    EXPECT_EQ(cube->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0), D3D_OK);
    EXPECT_EQ(cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 0), D3D_OK);
    // Faces are numbered 0 to 5, so 6 is the first value out of range.
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACES(6), 0, &x, nullptr, 0), D3DERR_INVALIDCALL);

    Held<IDirect3DIndexBuffer9> indices;
    ASSERT_EQ(device_->CreateIndexBuffer(32, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT, indices.out(), nullptr), D3D_OK);
    D3DINDEXBUFFER_DESC desc{};
    ASSERT_EQ(indices->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 32u);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
    void* all = nullptr;
    void* tail = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &all, 0), D3D_OK);
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    ASSERT_EQ(indices->Lock(24, 0, &tail, 0), D3D_OK);  // size 0: to the end
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    EXPECT_EQ(static_cast<std::uint8_t*>(tail) - static_cast<std::uint8_t*>(all), 24);
    // 24 + 9 = 33 runs one byte past the 32-byte buffer.
    EXPECT_EQ(indices->Lock(24, 9, &tail, 0), D3DERR_INVALIDCALL);
    // An offset equal to the buffer's size is refused too: size 0 means the rest, and here no rest
    // is left.
    EXPECT_EQ(indices->Lock(32, 0, &tail, 0), D3DERR_INVALIDCALL);
}

}
}
