// Which mip levels of a texture (of each face, for a cube) have been uploaded, and what sampling needs.
#pragma once

#include <cstdint>

namespace quelt3d::context3d {

// Bit length of width | height | depth: the levels down to 1 x 1; 0 when all are 0.
std::uint32_t MipLevelCount(std::uint32_t width, std::uint32_t height, std::uint32_t depth = 0);

class UploadLevels {
public:
    static constexpr std::uint32_t maxFaces = 6;

    // Every level of every face starts missing; the top `streamingLevels` levels may stay missing.
    UploadLevels(std::uint32_t width, std::uint32_t height, std::uint32_t faces, std::uint32_t streamingLevels);

    std::uint32_t levelCount() const { return levelCount_; }
    std::uint32_t faces() const { return faces_; }
    std::uint32_t streamingLevels() const { return streamingLevels_; }

    // False, changing nothing, for a level or face the texture does not have.
    bool markUploaded(std::uint32_t level, std::uint32_t face = 0);
    // Marks every level of one face uploaded (of every face without an argument).
    void clearAll(std::uint32_t face);
    void clearAll();

    // Bit L set while level L is missing; a cube's mask is the OR of its faces'.
    std::uint32_t mask() const;
    std::uint32_t faceMask(std::uint32_t face) const { return face < faces_ ? masks_[face] : 0; }

    // -1 when a level below the streaming levels is missing, 0 without streaming levels, else the
    // number of top levels still missing.
    std::int32_t lowestMissingLevel() const;
    // Without mip mapping the base level must be there; with it every level below the streaming cut.
    bool isComplete(bool mipSampled) const;

private:
    std::uint32_t levelCount_;
    std::uint32_t faces_;
    std::uint32_t streamingLevels_;
    std::uint32_t masks_[maxFaces] = {};
};

}
