// What texture creations and uploads into textures, vertex buffers and index buffers must satisfy to fit.
#pragma once

#include <cstdint>

namespace quelt3d::context3d {

// Whether a texture of `kind` (1 2D, 2 cube, 7 rectangle; resource kinds) can be made: sides from 1 to
// the device's largest, and a format the stage supports for that kind.
bool TextureCreatable(int kind, std::int64_t width, std::int64_t height, std::int32_t format,
                      std::int64_t maxTextureSize);

struct TextureUpload {
    std::int64_t level;
    std::int64_t side;  // the cube face, 0 to 5
    std::int64_t width;
    std::int64_t height;
    std::int32_t format;       // of the data; block formats count their rows in blocks
    std::int64_t bytesPerRow;  // 0: rows packed
    std::int64_t dataSize;
};

struct TextureShape {
    std::int64_t width;
    std::int64_t height;
    std::int64_t levels;
};

// An existing level, a side from 0 to 5, positive sizes within the level, and data for every row at its pitch.
bool TextureUploadFits(const TextureUpload& upload, const TextureShape& texture);

// Vertices [startVertex, startVertex + count) within the buffer, the buffer's vertex size, enough data.
bool VertexUploadFits(std::int64_t startVertex, std::int64_t count, std::int64_t bytesPerVertex,
                      std::int64_t dataSize, std::int64_t bufferVertices, std::int64_t bufferBytesPerVertex);

// Enough data for `count` indices of `bytesPerIndex` (2 or 4); where they land is TrackIndexRange's check.
bool IndexUploadFits(std::int64_t count, std::int64_t bytesPerIndex, std::int64_t dataSize);

}
