// The memory of one surface: its format, size, pitch and texels, allocated without ever throwing.
#pragma once

#include "platform/d3d9/Formats.h"
#include "platform/d3d9/pipeline/PairedRows.h"

#include <cstdint>
#include <memory>

namespace d3d9sw {

// An image reads as zeroes until written. Made with Zeroing::onFirstUse, its memory may still hold a dropped image's
// bytes: whatever reads it or writes only part of it calls settle() first, on the device's thread, and whatever is
// about to write every texel calls overwrite() instead, so that memory is not zeroed only to be overwritten.
class Image {
public:
    enum class Zeroing { now, onFirstUse };

    // D3D_OK, or E_OUTOFMEMORY when the bytes cannot be had (the image stays empty).
    HRESULT allocate(D3DFORMAT format, std::uint32_t width, std::uint32_t height, Zeroing zeroing = Zeroing::now);
    // This image made a copy of `other`, settled: D3D_OK, or E_OUTOFMEMORY as allocate.
    HRESULT copyOf(const Image& other);

    void settle()
    {
        if (stale_)
            zero();
    }
    // Every texel of every row is about to be written: only the bytes past a row's texels, if any, are zeroed.
    void overwrite();

    // Counts the writes of the texels: whatever writes them, or is about to, calls written() (zeroing and overwrite()
    // count themselves).
    void written() { ++writes_; }
    std::uint64_t writes() const { return writes_; }
    // The texels paired for the filter, as pairRows() last made them (see PairedRows).
    const PairedRows& pairedRows() const { return paired_; }
    // Makes the pairs anew when the texels were written since they were made; on the device's thread, while no draw
    // samples this image.
    void pairRows() const
    {
        if (!paired_.madeAfter(writes_))
            paired_.make(*this, writes_);
    }

    D3DFORMAT format() const { return format_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint64_t pitch() const { return pitch_; }
    std::uint64_t byteSize() const { return byteSize_; }
    std::uint8_t* bits() const { return bits_.get(); }
    // The start of the block row and block that hold texel (x, y).
    std::uint8_t* at(std::uint32_t x, std::uint32_t y) const;

    Float4 fetch(std::uint32_t x, std::uint32_t y) const { return fetchTexel(format_, bits(), pitch_, x, y); }

private:
    void zero();

    struct Free {
        Free() : bytes(0) {}
        explicit Free(std::uint64_t size) : bytes(size) {}
        void operator()(std::uint8_t* bits) const;
        std::uint64_t bytes;
    };

    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint64_t pitch_ = 0;
    std::uint64_t byteSize_ = 0;
    bool stale_ = false;
    std::uint64_t writes_ = 0;
    std::unique_ptr<std::uint8_t, Free> bits_;
    mutable PairedRows paired_;
};

// Zeroed memory, or null when the size is beyond what the machine holds or the allocation fails.
std::uint8_t* allocateZeroed(std::uint64_t bytes);

}
