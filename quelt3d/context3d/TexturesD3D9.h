// The Direct3D 9 textures: 2D, cube and rectangle, with their device textures made on first need.
#pragma once

#include "quelt3d/context3d/DeviceReference.h"
#include "quelt3d/context3d/Resources.h"
#include "quelt3d/context3d/TextureLevelData.h"
#include "quelt3d/context3d/UploadLevels.h"

#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <type_traits>

namespace quelt3d::Context3D {

class TargetBufferSetD3D9;

// What every Direct3D 9 texture keeps beside its device-independent base.
class DeviceTextureState {
public:
    DeviceTextureState(IDirect3DDevice9* device, std::int32_t format, std::int32_t width, std::int32_t height,
        std::uint32_t faces, std::uint32_t streamingLevels, bool optimizeForRenderToTexture);

    IDirect3DDevice9* device() const { return device_; }
    D3DFORMAT deviceFormat() const { return deviceFormat_; }
    bool isRenderTarget() const { return renderTarget_; }
    DWORD usage() const { return renderTarget_ ? D3DUSAGE_RENDERTARGET : 0; }
    D3DPOOL pool() const { return renderTarget_ ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED; }
    context3d::UploadLevels& levels() { return levels_; }
    const context3d::UploadLevels& levels() const { return levels_; }
    // The lowest level sampling may reach: the number of streaming levels still missing.
    std::uint32_t lowestUploadedLevel() const;
    void forgetDevice() { device_ = nullptr; }

    bool mipsStale = false;  // level 0 was rendered into; the levels below no longer follow it

private:
    IDirect3DDevice9* device_;
    D3DFORMAT deviceFormat_;
    bool renderTarget_;
    context3d::UploadLevels levels_;
};

// Writes an upload into one level surface of `state`'s device: false when the rows cannot be made or the
// level cannot be written.
bool WriteTextureLevel(DeviceTextureState& state, IDirect3DSurface9* level, std::int32_t textureFormat,
    const LevelUpload& upload);

// The operations the render stage uses on any of its textures.
class TextureD3D9Access {
public:
    virtual DeviceTextureState& deviceState() = 0;
    // The device texture, made on first need; null when it cannot be made.
    virtual IDirect3DBaseTexture9* ensureDeviceTexture() = 0;
    // A new reference to the surface of a level of a face, or null.
    virtual IDirect3DSurface9* levelSurface(std::uint32_t face, std::uint32_t level) = 0;
    // Level 0 (of the face a cube target selects) receives what the set rendered.
    virtual bool receiveTarget(TargetBufferSetD3D9& targets, std::uint32_t surfaceSelector) = 0;
    // The faces whose mips the stage rebuilds.
    virtual std::uint32_t faceCount() const = 0;

protected:
    ~TextureD3D9Access() = default;
};

// Binds the shared Direct3D 9 behaviour to one of the device-independent texture bases.
template <class Base>
class DeviceTextureD3D9 : public Base, public TextureD3D9Access {
public:
    template <class... BaseArguments>
    DeviceTextureD3D9(RenderStage& stage, IDirect3DDevice9* device, bool optimizeForRenderToTexture,
        std::uint32_t faces, std::uint32_t streamingLevels, BaseArguments... arguments)
        : Base(stage, arguments...),
          state_(device, this->usedFormat_, this->width_, this->height_, faces, streamingLevels,
              optimizeForRenderToTexture)
    {
    }

    void detach() override
    {
        texture_.reset();
        state_.forgetDevice();
        Base::detach();
    }
    bool upload(const std::uint8_t* data, std::int32_t bytesPerRow, std::int32_t format, std::int32_t width,
        std::int32_t height, bool bottomUp) override
    {
        const std::uint32_t level = this->uploadLevel();
        const std::uint32_t face = this->uploadFace();
        if (level >= state_.levels().levelCount() || face >= state_.levels().faces()
            || width > std::max(1, this->width_ >> level) || height > std::max(1, this->height_ >> level)
            || !ensureDeviceTexture())
            return false;
        DeviceReference<IDirect3DSurface9> surface;
        *surface.put() = levelSurface(face, level);
        if (!WriteTextureLevel(state_, surface.get(), this->usedFormat_,
                {data, bytesPerRow, format, width, height, bottomUp}))
            return false;
        state_.levels().markUploaded(level, face);
        this->lowestUploadedLevel_ = state_.lowestUploadedLevel();
        return true;
    }
    bool isComplete(bool mipSampled) const override { return state_.levels().isComplete(mipSampled); }
    std::uint32_t lowestUploadedLevel() const override { return state_.lowestUploadedLevel(); }

    DeviceTextureState& deviceState() override { return state_; }
    std::uint32_t faceCount() const override { return state_.levels().faces(); }
    IDirect3DBaseTexture9* ensureDeviceTexture() override
    {
        if (!texture_ && state_.device())
            createDeviceTexture(*state_.device(), texture_);
        return texture_.get();
    }

protected:
    using DeviceTexture = std::conditional_t<std::is_same_v<Base, CubeTexture>, IDirect3DCubeTexture9,
        IDirect3DTexture9>;
    virtual void createDeviceTexture(IDirect3DDevice9& device, DeviceReference<DeviceTexture>& texture) = 0;
    DeviceTexture* deviceTexture() const { return texture_.get(); }

    DeviceTextureState state_;

private:
    DeviceReference<DeviceTexture> texture_;
};

class TextureD3D9 final : public DeviceTextureD3D9<Texture> {
public:
    TextureD3D9(RenderStage& stage, IDirect3DDevice9* device, std::int32_t width, std::int32_t height,
        std::int32_t format, bool optimizeForRenderToTexture, std::uint32_t streamingLevels);
    IDirect3DSurface9* levelSurface(std::uint32_t face, std::uint32_t level) override;
    bool receiveTarget(TargetBufferSetD3D9& targets, std::uint32_t surfaceSelector) override;

private:
    void createDeviceTexture(IDirect3DDevice9& device, DeviceReference<IDirect3DTexture9>& texture) override;
};

class CubeTextureD3D9 final : public DeviceTextureD3D9<CubeTexture> {
public:
    CubeTextureD3D9(RenderStage& stage, IDirect3DDevice9* device, std::int32_t size, std::int32_t format,
        bool optimizeForRenderToTexture, std::uint32_t streamingLevels);
    IDirect3DSurface9* levelSurface(std::uint32_t face, std::uint32_t level) override;
    bool receiveTarget(TargetBufferSetD3D9& targets, std::uint32_t surfaceSelector) override;

private:
    void createDeviceTexture(IDirect3DDevice9& device, DeviceReference<IDirect3DCubeTexture9>& texture) override;
};

// One level, no mip chain.
class RectangleTextureD3D9 final : public DeviceTextureD3D9<RectangleTexture> {
public:
    RectangleTextureD3D9(RenderStage& stage, IDirect3DDevice9* device, std::int32_t width, std::int32_t height,
        std::int32_t format, bool optimizeForRenderToTexture);
    IDirect3DSurface9* levelSurface(std::uint32_t face, std::uint32_t level) override;
    bool receiveTarget(TargetBufferSetD3D9& targets, std::uint32_t surfaceSelector) override;

private:
    void createDeviceTexture(IDirect3DDevice9& device, DeviceReference<IDirect3DTexture9>& texture) override;
};

// The Direct3D 9 side of a texture of this back end, or null for another texture.
TextureD3D9Access* AccessD3D9(BaseTexture* texture);

}
