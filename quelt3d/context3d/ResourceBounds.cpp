// Creation and upload bounds, in 64 bits so that recorded sizes cannot wrap.
#include "quelt3d/context3d/ResourceBounds.h"

#include "quelt3d/context3d/Resources.h"
#include "quelt3d/context3d/TextureFormats.h"

#include <algorithm>

namespace quelt3d::context3d {

namespace {

// Answers whether a texture can be created and whether an upload fits both its destination and the
// data supplied. The functions keep no state and report any misfit as false. They compare by
// dividing or subtracting instead of multiplying or adding caller-supplied sizes, so extreme
// values do not wrap into a pass.
constexpr std::int64_t kLargestSide = 0x7FFFFFFF;  // recorded sizes are 32-bit

bool formatFor(int kind, std::int32_t format)
{
    if (!Context3D::textureFormatInfo(format))
        return false;
    // Rectangle textures take every format but 6 and 8.
    return kind != Context3D::rectangleTextureResource || (format != 6 && format != 8);
}

// Halves the side once per level but never below 1: 256 at level 3 is 32, and 5 at level 3 is 1.
// The level must be from 0 to 63 for the shift to be defined.
std::int64_t levelSide(std::int64_t side, std::int64_t level) { return std::max<std::int64_t>(1, side >> level); }

}

bool TextureCreatable(int kind, std::int64_t width, std::int64_t height, std::int32_t format,
                      std::int64_t maxTextureSize)
{
    const bool knownKind = kind == Context3D::textureResource || kind == Context3D::cubeTextureResource ||
                           kind == Context3D::rectangleTextureResource;
    return knownKind && width >= 1 && height >= 1 && width <= maxTextureSize && height <= maxTextureSize &&
           formatFor(kind, format);
}

bool TextureUploadFits(const TextureUpload& upload, const TextureShape& texture)
{
    const Context3D::TextureFormatInfo* info = Context3D::textureFormatInfo(upload.format);
    // The cap of 63 keeps the shift in levelSide valid however many levels are recorded.
    if (!info || upload.level < 0 || upload.level >= std::min<std::int64_t>(texture.levels, 63) || upload.side < 0 ||
        upload.side > 5)
        return false;
    if (upload.width < 1 || upload.height < 1 || upload.width > kLargestSide || upload.height > kLargestSide ||
        upload.width > levelSide(texture.width, upload.level) || upload.height > levelSide(texture.height, upload.level))
        return false;
    const std::int64_t block = info->blockSize;
    // Partial blocks count as whole: with blocks of 4 and 8 bytes each, a width of 10 takes 3
    // blocks, or 24 bytes.
    const std::int64_t rowBytes = (upload.width + block - 1) / block * info->bytesPerBlock;
    const std::int64_t rows = (upload.height + block - 1) / block;
    // Block formats ignore the caller's pitch, and 0 means tightly packed rows.
    const std::int64_t pitch = block > 1 || upload.bytesPerRow == 0 ? rowBytes : upload.bytesPerRow;
    // A pitch that is negative or too short fails before the division. The last row needs its full
    // pitch too.
    return pitch >= rowBytes && upload.dataSize / pitch >= rows;
}

bool VertexUploadFits(std::int64_t startVertex, std::int64_t count, std::int64_t bytesPerVertex,
                      std::int64_t dataSize, std::int64_t bufferVertices, std::int64_t bufferBytesPerVertex)
{
    // The subtraction cannot go negative, because startVertex is compared first. From vertex 90 of
    // 100, 10 more fit and 11 do not.
    if (startVertex < 0 || count < 0 || startVertex > bufferVertices || count > bufferVertices - startVertex)
        return false;
    // The stride is known to be positive before it divides.
    return bytesPerVertex == bufferBytesPerVertex && bytesPerVertex > 0 && dataSize >= 0 &&
           dataSize / bytesPerVertex >= count;
}

bool IndexUploadFits(std::int64_t count, std::int64_t bytesPerIndex, std::int64_t dataSize)
{
    // Only whole indices count: 10 bytes hold two of 4 bytes.
    return count >= 0 && dataSize >= 0 && (bytesPerIndex == 2 || bytesPerIndex == 4) && dataSize / bytesPerIndex >= count;
}

}
