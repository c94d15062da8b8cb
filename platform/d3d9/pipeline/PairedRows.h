// An A8R8G8B8 level's texels paired for the bilinear filter: each texel beside the one below it, rows and columns
// wrapped, so that a footprint is one 16-byte read.
#pragma once

#include <cstdint>
#include <memory>

namespace d3d9sw {

class Image;

// For each row y, each texel x beside the texel below it (row 0 below the last row), then one pair more holding
// column 0's: the 2x2 footprint from (x, y), both wrapped, is the 16 bytes at pair (x, y), top left, bottom left, top
// right, bottom right. Made only for A8R8G8B8 levels whose sides are powers of two and whose pairs take at most
// 64 MB.
class PairedRows {
public:
    // Whether the pairs were made from the texels as they were after `writes` writes.
    bool madeAfter(std::uint64_t writes) const { return bits_ && writes_ == writes; }
    // Pair (x, y) at 8 * ((width + 1) * y + x).
    const std::uint8_t* bits() const { return bits_.get(); }

    // Made anew from `image` after its `writes` writes; none when the image does not qualify or memory is short.
    void make(const Image& image, std::uint64_t writes);

private:
    std::unique_ptr<std::uint8_t[]> bits_;
    std::uint64_t bytes_ = 0;
    std::uint64_t writes_ = 0;
};

}
