// Mip-level and cube-face upload bookkeeping.
#include "quelt3d/context3d/UploadLevels.h"

#include <algorithm>

namespace quelt3d::context3d {

namespace {

// Tracks missing mip levels as one bit mask per face, where bit L set means level L has not
// arrived. Construction sets the bits of all existing levels, markUploaded and clearAll remove
// them, and the queries work on the OR of the faces, so a cube level counts as present once all
// its faces have it.
std::uint32_t bitLength(std::uint32_t value)
{
    std::uint32_t length = 0;
    for (; value != 0; value >>= 1)
        ++length;
    return length;
}

// Shifting a 32-bit value by 32 is undefined, hence the separate case. A count of 3 gives binary
// 111.
std::uint32_t allLevels(std::uint32_t count) { return count >= 32 ? ~0u : (1u << count) - 1; }

}

std::uint32_t MipLevelCount(std::uint32_t width, std::uint32_t height, std::uint32_t depth)
{
    // The OR has the bit length of its largest operand: 256 x 64 gives 320, which is 9 bits and so
    // 9 levels.
    return bitLength(width | height | depth);
}

UploadLevels::UploadLevels(std::uint32_t width, std::uint32_t height, std::uint32_t faces,
                           std::uint32_t streamingLevels)
    : levelCount_(MipLevelCount(width, height)),
      faces_(std::clamp<std::uint32_t>(faces, 1, maxFaces)),
      streamingLevels_(streamingLevels)
{
    std::fill(masks_, masks_ + faces_, allLevels(levelCount_));
}

bool UploadLevels::markUploaded(std::uint32_t level, std::uint32_t face)
{
    // The level test also keeps the shift below 32, as levelCount_ is at most 32.
    if (level >= levelCount_ || face >= faces_)
        return false;
    masks_[face] &= ~(1u << level);
    return true;
}

void UploadLevels::clearAll(std::uint32_t face)
{
    if (face < faces_)
        masks_[face] = 0;
}

void UploadLevels::clearAll() { std::fill(masks_, masks_ + faces_, 0u); }

std::uint32_t UploadLevels::mask() const
{
    std::uint32_t combined = 0;
    for (std::uint32_t face = 0; face < faces_; ++face)
        combined |= masks_[face];
    return combined;
}

std::int32_t UploadLevels::lowestMissingLevel() const
{
    const std::uint32_t missing = mask();
    if (streamingLevels_ < 32 && (missing >> streamingLevels_) != 0)
        return -1;
    if (streamingLevels_ == 0)
        return 0;
    // The highest missing level decides: with 3 streaming levels, a mask of binary 011 gives 2,
    // and 100 gives 3 even though levels 0 and 1 are there.
    return std::int32_t(bitLength(missing));
}

bool UploadLevels::isComplete(bool mipSampled) const
{
    const std::uint32_t missing = mask();
    if (!mipSampled)
        return (missing & 1) == 0;
    return streamingLevels_ >= 32 || (missing >> streamingLevels_) == 0;
}

}
