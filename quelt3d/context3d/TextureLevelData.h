// An upload's rows prepared for a device texture level: flipped when stored bottom-up, converted when
// the device stores another format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quelt3d::Context3D {

struct LevelUpload {
    const std::uint8_t* data;  // rows * bytesPerRow bytes
    std::int32_t bytesPerRow;  // 0: rows packed
    std::int32_t format;       // of the data
    std::int32_t width;
    std::int32_t height;
    bool bottomUp;
};

struct LevelRows {
    std::vector<std::uint8_t> owned;  // holds the rows when they had to be made
    const std::uint8_t* rows = nullptr;
    std::size_t pitch = 0;
    std::size_t rowBytes = 0;
    std::uint32_t rowCount = 0;  // rows of blocks for block formats
};

// The rows in `textureFormat`, top row first; nothing when the data's format cannot reach it or the sizes
// are not positive.
std::optional<LevelRows> PrepareLevelRows(const LevelUpload& upload, std::int32_t textureFormat);

}
