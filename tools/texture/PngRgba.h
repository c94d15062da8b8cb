// 8-bit RGBA PNG files written whole, for the drivers and their tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace texture {

inline bool writeRgbaPng(const std::string& path, std::uint32_t width, std::uint32_t height,
                         const std::vector<std::uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

// The same from rows of blue, green, red and alpha bytes, `bytesPerRow` apart.
inline bool writeBgraPng(const std::string& path, std::uint32_t width, std::uint32_t height, const std::uint8_t* rows,
                         std::int64_t bytesPerRow)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGRA;
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, rows, png_int_32(bytesPerRow), nullptr) != 0;
    png_image_free(&image);
    return written;
}

}
