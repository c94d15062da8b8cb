// The memory of one surface: its format, size, pitch and texels, allocated without ever throwing.
#include "platform/d3d9/Image.h"

#include "platform/d3d9/ImageMemory.h"

#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace d3d9sw {

namespace {

std::uint64_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // When the system gives no answer, 4 GiB is assumed.
    if (pages <= 0 || pageSize <= 0)
        return std::uint64_t(1) << 32;
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

}

std::uint8_t* allocateZeroed(std::uint64_t bytes)
{
    // Measured once, on the first call. A request for no bytes also yields null, so an image of
    // zero size ends as E_OUTOFMEMORY in Image::allocate.
    static const std::uint64_t limit = physicalMemory();
    if (bytes == 0 || bytes > limit || bytes > SIZE_MAX)
        return nullptr;
    return static_cast<std::uint8_t*>(std::calloc(1, std::size_t(bytes)));
}

// The size travels with the pointer because kept blocks are found again by their exact size.
void Image::Free::operator()(std::uint8_t* bits) const { giveImageMemory(bits, bytes); }

HRESULT Image::allocate(D3DFORMAT format, std::uint32_t width, std::uint32_t height, Zeroing zeroing)
{
    const std::uint64_t pitch = pitchOf(format, width);
    const std::uint64_t size = byteSizeOf(format, width, height);
    // The pitch reaches callers as a 32-bit INT.
    const ImageBlock block = pitch <= std::uint64_t(INT32_MAX) ? takeImageBlock(size) : ImageBlock{nullptr, false};
    // Nothing has been changed yet, so on failure the image keeps what it held before.
    if (!block.bits)
        return E_OUTOFMEMORY;
    bits_ = std::unique_ptr<std::uint8_t, Free>(block.bits, Free{size});
    format_ = format;
    width_ = width;
    height_ = height;
    pitch_ = pitch;
    byteSize_ = size;
    stale_ = block.stale;
    // Pairs made from the earlier texels must count as out of date.
    written();
    if (zeroing == Zeroing::now)
        settle();
    return D3D_OK;
}

HRESULT Image::copyOf(const Image& other)
{
    const HRESULT result = allocate(other.format_, other.width_, other.height_, Zeroing::onFirstUse);
    if (result != D3D_OK)
        return result;
    // A stale source reads as zeroes, so its leftover bytes must not be copied; this image is
    // zeroed instead and the const source stays as it is.
    if (other.stale_) {
        settle();
    } else {
        std::memcpy(bits(), other.bits(), std::size_t(byteSize_));
        stale_ = false;
        written();
    }
    return D3D_OK;
}

void Image::overwrite()
{
    // Zeroing is needed only when rows have padding: five A8R8G8B8 texels fill 20 of 32 bytes,
    // eight fill all 32.
    if (stale_ && blocksAcross(format_, width_) * formatInfo(format_).blockBytes != pitch_)
        zero();
    stale_ = false;
    written();
}

void Image::zero()
{
    zeroImageMemory(bits(), byteSize_);
    stale_ = false;
    written();
}

// The image must have been allocated, since D3DFMT_UNKNOWN has a block side of 0. For compressed
// formats the result is the block's start, not the texel.
std::uint8_t* Image::at(std::uint32_t x, std::uint32_t y) const
{
    const FormatInfo info = formatInfo(format_);
    return bits() + std::uint64_t(y / info.blockSize) * pitch_ + std::uint64_t(x / info.blockSize) * info.blockBytes;
}

}
