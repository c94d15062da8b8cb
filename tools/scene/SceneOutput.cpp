// The files of the scene drivers: reading named inputs whole, and writing the target as PNG or raw rows.
#include "tools/scene/SceneOutput.h"

#include <fstream>
#include <iterator>
#include <png.h>

namespace scene {

// Moves whole files between disk and byte vectors, and writes a rendered target either as a PNG or
// as its raw bytes, depending on the format.
bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeTarget(const std::string& path, D3DFORMAT format, UINT width, UINT height,
                 const std::vector<std::uint8_t>& rows)
{
    if (format != D3DFMT_A8R8G8B8) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(rows.data()), std::streamsize(rows.size()));
        // Closing flushes the buffer, so a late write error shows in the stream state returned
        // next.
        out.close();
        return bool(out);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGRA;
    // The zero row stride tells libpng that rows are tightly packed: a width of 3 means 12 bytes a
    // row.
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rows.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

}
