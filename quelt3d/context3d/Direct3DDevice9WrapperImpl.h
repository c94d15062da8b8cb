// The device wrapper over the software Direct3D 9 device: an offscreen device without a window.
#pragma once

#include "quelt3d/context3d/IDirect3DDevice9Wrapper.h"

namespace quelt3d::Context3D {

// Owns the Direct3D object and the device made from it: both are null until initialize creates
// them, and the destructor or the next initialize releases them. device() and direct3D() hand out
// the raw pointers without adding a reference, so a caller must not use them past that point.
// Copying is deleted because two owners would release the same references twice. Nothing is
// presented; pixels leave through readPixels, from a target set that the caller passes in.
class Direct3DDevice9WrapperImpl final : public IDirect3DDevice9Wrapper {
public:
    Direct3DDevice9WrapperImpl() = default;
    Direct3DDevice9WrapperImpl(const Direct3DDevice9WrapperImpl&) = delete;
    Direct3DDevice9WrapperImpl& operator=(const Direct3DDevice9WrapperImpl&) = delete;
    ~Direct3DDevice9WrapperImpl() override;

    bool initialize(RenderStage& stage) override;
    bool deviceHook() override { return true; }
    bool readPixels(TargetPixelSource& targets, const CanvasPixels& canvas) override;
    bool presentToScreen() override { return false; }
    IDirect3DDevice9* device() const override { return device_; }
    IDirect3D9* direct3D() const override { return direct3d_; }
    TargetPixelSource* backBufferTargets() override { return nullptr; }
    bool suppliesBackBufferTargets() const override { return false; }
    bool isExtendedDevice() const override { return extendedDevice_; }
    void beginScene() override;
    WindowOrigin backBufferOrigin() const override { return {}; }
    // Says nothing about the device, which can still be null; callers have to test device() for
    // that.
    bool isReady() const override { return true; }

private:
    void releaseDevice();

    IDirect3D9* direct3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    D3DPRESENT_PARAMETERS presentation_{};
    bool extendedDevice_ = false;
};

}
