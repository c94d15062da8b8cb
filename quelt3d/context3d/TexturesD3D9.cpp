// The Direct3D 9 textures: device textures, level uploads and render-target copies.
#include "quelt3d/context3d/TexturesD3D9.h"

#include "quelt3d/context3d/D3D9Mappings.h"
#include "quelt3d/context3d/SurfaceTransfer.h"
#include "quelt3d/context3d/TargetBufferSetD3D9.h"
#include "quelt3d/context3d/TextureFormats.h"

#include <algorithm>
#include <cstring>

namespace quelt3d::Context3D {

namespace {

// Holds the Direct3D 9 part of the 2D, cube and rectangle textures. A constructor only settles
// format, pool and level bookkeeping; the device texture is created when ensureDeviceTexture first
// calls createDeviceTexture. An upload then obtains a surface from levelSurface, fills it through
// WriteTextureLevel and marks the level in the shared DeviceTextureState. Rendered content comes
// in through receiveTarget instead, which copies from a target set into the same device texture.
// Negative sizes count as 0 throughout.
std::uint32_t side(std::int32_t value) { return value > 0 ? std::uint32_t(value) : 0; }

}

// A render target takes both the request and a renderable format. usage() and pool() both derive
// from this one flag, so they cannot disagree: render target in the default pool, or plain texture
// in the managed pool.
DeviceTextureState::DeviceTextureState(IDirect3DDevice9* device, std::int32_t format, std::int32_t width,
    std::int32_t height, std::uint32_t faces, std::uint32_t streamingLevels, bool optimizeForRenderToTexture)
    : device_(device),
      deviceFormat_(deviceTextureFormat(format)),
      renderTarget_(optimizeForRenderToTexture && isRenderableFormat(format)),
      levels_(side(width), side(height), faces, streamingLevels)
{
}

std::uint32_t DeviceTextureState::lowestUploadedLevel() const
{
    // A result of -1, meaning a level below the streaming levels is missing, becomes 0 here, so
    // callers that must tell the two apart have to ask isComplete.
    return std::uint32_t(std::max(0, levels_.lowestMissingLevel()));
}

bool WriteTextureLevel(DeviceTextureState& state, IDirect3DSurface9* level, std::int32_t textureFormat,
    const LevelUpload& upload)
{
    if (!level || !state.device())
        return false;
    const std::optional<LevelRows> rows = PrepareLevelRows(upload, textureFormat);
    if (!rows)
        return false;
    return WriteSurface(*state.device(), *level, [&](const SurfaceRows& to) {
        // Rows and bytes are each cut to what the surface offers, because the prepared rows may be
        // larger than the level. The two pitches advance separately since the device chooses its
        // own.
        const std::uint32_t count = std::min(rows->rowCount, to.rows);
        const std::size_t bytes = std::min<std::size_t>(rows->rowBytes, std::size_t(to.pitch));
        for (std::uint32_t y = 0; y < count; ++y)
            std::memcpy(to.bits + y * to.pitch, rows->rows + y * rows->pitch, bytes);
    });
}

// streamingLevels is passed twice on purpose: the first goes to the upload bookkeeping in state_,
// the last to the Texture base.
TextureD3D9::TextureD3D9(RenderStage& stage, IDirect3DDevice9* device, std::int32_t width, std::int32_t height,
    std::int32_t format, bool optimizeForRenderToTexture, std::uint32_t streamingLevels)
    : DeviceTextureD3D9(stage, device, optimizeForRenderToTexture, 1, streamingLevels, format, width, height,
        streamingLevels)
{
}

void TextureD3D9::createDeviceTexture(IDirect3DDevice9& device, DeviceReference<IDirect3DTexture9>& texture)
{
    // A level count of 0 asks Direct3D for the whole mip chain down to 1 x 1. The result code is
    // not read; callers see failure as a null device texture.
    device.CreateTexture(side(width_), side(height_), 0, state_.usage(), state_.deviceFormat(), state_.pool(),
        texture.put(), nullptr);
}

IDirect3DSurface9* TextureD3D9::levelSurface(std::uint32_t face, std::uint32_t level)
{
    IDirect3DSurface9* surface = nullptr;
    // GetSurfaceLevel adds a reference that the caller must release; upload does so by holding it
    // in a DeviceReference.
    if (face == 0 && ensureDeviceTexture())
        deviceTexture()->GetSurfaceLevel(level, &surface);
    return surface;
}

bool TextureD3D9::receiveTarget(TargetBufferSetD3D9& targets, std::uint32_t)
{
    return ensureDeviceTexture() && targets.copyIntoTexture(*deviceTexture());
}

CubeTextureD3D9::CubeTextureD3D9(RenderStage& stage, IDirect3DDevice9* device, std::int32_t size,
    std::int32_t format, bool optimizeForRenderToTexture, std::uint32_t streamingLevels)
    : DeviceTextureD3D9(stage, device, optimizeForRenderToTexture, 6, streamingLevels, format, size, streamingLevels)
{
}

void CubeTextureD3D9::createDeviceTexture(IDirect3DDevice9& device, DeviceReference<IDirect3DCubeTexture9>& texture)
{
    device.CreateCubeTexture(side(width_), 0, state_.usage(), state_.deviceFormat(), state_.pool(), texture.put(),
        nullptr);
}

IDirect3DSurface9* CubeTextureD3D9::levelSurface(std::uint32_t face, std::uint32_t level)
{
    IDirect3DSurface9* surface = nullptr;
    // The face test comes before the cast because D3DCUBEMAP_FACES has just the values 0 to 5 for
    // real faces.
    if (face < 6 && ensureDeviceTexture())
        deviceTexture()->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &surface);
    return surface;
}

bool CubeTextureD3D9::receiveTarget(TargetBufferSetD3D9& targets, std::uint32_t surfaceSelector)
{
    // The selector is the face index. ensureDeviceTexture has to run before the dereference of
    // deviceTexture(), which is null until then.
    return surfaceSelector < 6 && ensureDeviceTexture()
        && targets.copyIntoCubeFace(*deviceTexture(), D3DCUBEMAP_FACES(surfaceSelector));
}

RectangleTextureD3D9::RectangleTextureD3D9(RenderStage& stage, IDirect3DDevice9* device, std::int32_t width,
    std::int32_t height, std::int32_t format, bool optimizeForRenderToTexture)
    : DeviceTextureD3D9(stage, device, optimizeForRenderToTexture, 1, 0, format, width, height)
{
}

void RectangleTextureD3D9::createDeviceTexture(IDirect3DDevice9& device, DeviceReference<IDirect3DTexture9>& texture)
{
    device.CreateTexture(side(width_), side(height_), 1, state_.usage(), state_.deviceFormat(), state_.pool(),
        texture.put(), nullptr);
}

IDirect3DSurface9* RectangleTextureD3D9::levelSurface(std::uint32_t face, std::uint32_t level)
{
    IDirect3DSurface9* surface = nullptr;
    // state_ counts levels from the size, so a 256 x 256 rectangle has 9 there although its device
    // texture has one. This test is what turns away uploads to level 1 and beyond.
    if (face == 0 && level == 0 && ensureDeviceTexture())
        deviceTexture()->GetSurfaceLevel(0, &surface);
    return surface;
}

bool RectangleTextureD3D9::receiveTarget(TargetBufferSetD3D9& targets, std::uint32_t)
{
    return ensureDeviceTexture() && targets.copyIntoTexture(*deviceTexture());
}

// A cross cast between two unrelated bases, so it needs run-time type information. A null texture
// gives null.
TextureD3D9Access* AccessD3D9(BaseTexture* texture) { return dynamic_cast<TextureD3D9Access*>(texture); }

}
