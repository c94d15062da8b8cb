// Creating the offscreen device and reading its pixels into canvases.
#include "quelt3d/context3d/Direct3DDevice9WrapperImpl.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quelt3d::Context3D {

namespace {

// The canvas holds height rows of width pixels at its row distance.
bool usable(const CanvasPixels& canvas)
{
    // The row width is worked out in 64 bits because width * 4 can pass the 32-bit limit. A zero
    // or negative row distance fails here too, so the code below can count on rows that follow one
    // another upwards in memory.
    return canvas.pixels && canvas.width > 0 && canvas.height > 0 &&
           canvas.bytesPerRow >= std::int64_t(canvas.width) * 4;
}

std::uint8_t* rowOf(const CanvasPixels& canvas, std::int32_t y)
{
    return canvas.pixels + std::int64_t(y) * canvas.bytesPerRow;
}

// Swaps rows from the outside in: with 5 rows, 0 and 4, then 1 and 3, while row 2 stays. Only the
// width * 4 pixel bytes move; the padding after each row keeps its place.
void flipRows(const CanvasPixels& canvas)
{
    const std::size_t rowBytes = std::size_t(canvas.width) * 4;
    for (std::int32_t top = 0, bottom = canvas.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rowOf(canvas, top), rowOf(canvas, top) + rowBytes, rowOf(canvas, bottom));
}

}

Direct3DDevice9WrapperImpl::~Direct3DDevice9WrapperImpl() { releaseDevice(); }

void Direct3DDevice9WrapperImpl::releaseDevice()
{
    if (direct3d_)
        direct3d_->Release();
    if (device_)
        device_->Release();
    // Cleared so that a second call, from the destructor or another initialize, does not release
    // the same references again.
    direct3d_ = nullptr;
    device_ = nullptr;
}

bool Direct3DDevice9WrapperImpl::initialize(RenderStage&)
{
    // A repeated initialize drops the earlier device first; its pointers would otherwise be
    // overwritten and leak.
    releaseDevice();
    direct3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d_)
        return false;
    // Zeroed on each attempt because CreateDevice can write the values it settled on back into the
    // structure.
    presentation_ = {};
    presentation_.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentation_.hDeviceWindow = nullptr;  // offscreen: no window to present into
    presentation_.Windowed = 1;
    if (FAILED(direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                       &presentation_, &device_))) {
        device_ = nullptr;
        return false;
    }
    extendedDevice_ = false;
    return true;
}

bool Direct3DDevice9WrapperImpl::readPixels(TargetPixelSource& targets, const CanvasPixels& canvas)
{
    if (!usable(canvas))
        return false;
    targets.copyOpaquePixels(canvas);
    // The target set writes the top row first, so a bottom-up canvas is turned over only after the
    // copy. The copy's result is not passed on: the canvas ends up opaque even when the surface
    // could not be read.
    if (canvas.bottomUp)
        flipRows(canvas);
    return true;
}

void Direct3DDevice9WrapperImpl::beginScene()
{
    if (device_)
        device_->BeginScene();
}

}
