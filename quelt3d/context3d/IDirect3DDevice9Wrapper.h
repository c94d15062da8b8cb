// How a Direct3D 9 render stage reaches its device: creation, scenes and reading rendered pixels into a canvas.
#pragma once

#include "platform/d3d9/D3D9.h"

#include <cstdint>

namespace quelt3d::Context3D {

class RenderStage;

// A canvas's locked buffer: 4 bytes a pixel, rows `bytesPerRow` apart.
struct CanvasPixels {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t bytesPerRow = 0;
    bool bottomUp = false;  // the canvas stores its last row first
    bool stale = false;     // its pixels hold what an earlier user left: a pixel not read reads black
};

// A set of render targets that can copy what was rendered into memory.
class TargetPixelSource {
public:
    // Writes the overlap of its surface and the canvas (top row first), every canvas pixel then opaque: those
    // outside the overlap, or all when the surface cannot be read (then false), keep their colour, or read black on
    // a stale canvas. The bytes past each row's pixels are left alone.
    virtual bool copyOpaquePixels(const CanvasPixels& canvas) = 0;

protected:
    ~TargetPixelSource() = default;
};

struct WindowOrigin {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class IDirect3DDevice9Wrapper {
public:
    virtual ~IDirect3DDevice9Wrapper() = default;
    // Makes the device; false leaves a wrapper without one, which stays usable.
    virtual bool initialize(RenderStage& stage) = 0;
    virtual bool deviceHook() = 0;
    // Fills the canvas from the target set, in the canvas's row order, every pixel opaque.
    virtual bool readPixels(TargetPixelSource& targets, const CanvasPixels& canvas) = 0;
    virtual bool presentToScreen() = 0;
    // Null when no device could be made.
    virtual IDirect3DDevice9* device() const = 0;
    // The object the device was made from, which identifies the adapter; null without one.
    virtual IDirect3D9* direct3D() const { return nullptr; }
    virtual TargetPixelSource* backBufferTargets() = 0;
    virtual bool suppliesBackBufferTargets() const = 0;
    virtual bool isExtendedDevice() const = 0;
    virtual void beginScene() = 0;
    virtual WindowOrigin backBufferOrigin() const = 0;
    virtual bool isReady() const = 0;
};

}
