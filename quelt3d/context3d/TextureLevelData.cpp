// Upload rows prepared for device texture levels.
#include "quelt3d/context3d/TextureLevelData.h"

#include "quelt3d/context3d/TextureConversion.h"
#include "quelt3d/context3d/TextureFormats.h"

#include <algorithm>
#include <cstring>

namespace quelt3d::Context3D {

namespace {

// Checks an upload and yields rows ready for a texture level, copying only when it must. The rows
// are first flipped if they are stored bottom-up, then converted if the base formats differ.
// LevelRows points either at the caller's data or at its own buffer.
struct RowShape {
    std::size_t rowBytes;
    std::uint32_t rowCount;
};

RowShape shapeOf(const TextureFormatInfo& info, std::int32_t width, std::int32_t height)
{
    const std::uint32_t block = info.blockSize;
    // Both sides round up to whole blocks: 10 x 6 pixels in 4 x 4 blocks of 8 bytes give 3 * 8 =
    // 24 bytes a row and 2 rows.
    return {(std::size_t(width) + block - 1) / block * info.bytesPerBlock, (std::uint32_t(height) + block - 1) / block};
}

std::vector<std::uint8_t> flipped(const std::uint8_t* data, std::size_t pitch, std::uint32_t rows)
{
    std::vector<std::uint8_t> out(pitch * rows);
    // Whole pitches are copied, padding included, so the flipped rows keep the source's pitch.
    for (std::uint32_t y = 0; y < rows; ++y)
        std::memcpy(out.data() + y * pitch, data + (rows - 1 - y) * pitch, pitch);
    return out;
}

}

std::optional<LevelRows> PrepareLevelRows(const LevelUpload& upload, std::int32_t textureFormat)
{
    const TextureFormatInfo* source = textureFormatInfo(upload.format);
    const TextureFormatInfo* target = textureFormatInfo(textureFormat);
    if (!source || !target || !upload.data || upload.width <= 0 || upload.height <= 0 || upload.bytesPerRow < 0)
        return std::nullopt;
    const RowShape shape = shapeOf(*source, upload.width, upload.height);
    const std::size_t pitch = upload.bytesPerRow ? std::size_t(upload.bytesPerRow) : shape.rowBytes;
    if (pitch < shape.rowBytes)
        return std::nullopt;
    LevelRows rows;
    rows.rows = upload.data;
    rows.pitch = pitch;
    rows.rowBytes = shape.rowBytes;
    rows.rowCount = shape.rowCount;
    if (upload.bottomUp) {
        rows.owned = flipped(upload.data, pitch, shape.rowCount);
        rows.rows = rows.owned.data();
    }
    // Formats differing only in sRGB need no conversion. Rows that were not flipped still point at
    // the caller's data, which must outlive the result.
    if (source->baseFormat == target->baseFormat)
        return rows;
    if (!context3d::TextureConversionApplies(upload.format, textureFormat))
        return std::nullopt;
    // Reads from rows.rows, which may be the flipped buffer, so `owned` may be replaced only after
    // this call.
    std::optional<context3d::ConvertedTexture> converted = context3d::ConvertTextureData(rows.rows,
        pitch * shape.rowCount, upload.format, pitch, std::uint32_t(upload.width), std::uint32_t(upload.height),
        textureFormat);
    if (!converted)
        return std::nullopt;
    const RowShape targetShape = shapeOf(*target, upload.width, upload.height);
    rows.owned = std::move(converted->data);
    // The move has replaced any flipped rows, so the pointer must be set again. Moving LevelRows
    // keeps it valid, but a copy would still point into the original's buffer.
    rows.rows = rows.owned.data();
    rows.pitch = converted->pitch;
    // Row size and count now follow the texture's format, as one DXT row covers four rows of
    // pixels.
    rows.rowBytes = targetShape.rowBytes;
    rows.rowCount = targetShape.rowCount;
    return rows;
}

}
