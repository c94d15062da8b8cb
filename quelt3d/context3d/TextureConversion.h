// Upload data converted to the format the device texture stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quelt3d::context3d {

// Rows of converted data, `pitch` bytes apart (rows of blocks for DXT).
struct ConvertedTexture {
    std::vector<std::uint8_t> data;
    std::size_t pitch = 0;
};

// Whether uploads of `uploadFormat` reach a device texture of `deviceFormat` through a conversion; both
// are texture format codes, sRGB forms counting as their base formats.
bool TextureConversionApplies(std::int32_t uploadFormat, std::int32_t deviceFormat);

// Converts width x height pixels of `source` (rows `sourceStride` bytes apart, `sourceLength` bytes in
// all). Nothing when no conversion applies, or when the source is shorter than its rows or its stride
// narrower than a row.
std::optional<ConvertedTexture> ConvertTextureData(const std::uint8_t* source, std::size_t sourceLength,
                                                   std::int32_t sourceFormat, std::size_t sourceStride,
                                                   std::uint32_t width, std::uint32_t height,
                                                   std::int32_t deviceFormat);

}
