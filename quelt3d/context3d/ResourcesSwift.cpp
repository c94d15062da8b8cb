// The software render stage's resources: level uploads, buffer writes and program uploads on the kit.
#include "quelt3d/context3d/ResourcesSwift.h"

#include "quelt3d/context3d/BoxDownsample.h"
#include "quelt3d/context3d/IndexWidth.h"
#include "quelt3d/context3d/TextureLevelData.h"

#include <cstring>

namespace quelt3d::Context3D {

namespace {

// Carries uploads from memory into the software kit's textures, vertex buffers and index buffers,
// and rebuilds mip levels from level 0. Buffer uploads check their range and the kit object first,
// then fill kit memory through a callback handed to the kit's write. The index buffer is made on
// first need and can change from 16 to 32 bits during an upload.
bool within(std::int64_t start, std::int64_t count, std::int64_t size)
{
    return start >= 0 && count >= 0 && start + count <= size;
}

bool halvedByCopies(sw::BaseTexture& kit, std::uint32_t face, std::uint32_t levels)
{
    for (std::uint32_t level = 1; level < levels; ++level)
        if (!kit.halveLevel(face, level))
            return false;
    return true;
}

bool boxFiltered(sw::BaseTexture& kit, std::uint32_t face, std::uint32_t level)
{
    context3d::LevelPixels pixels;
    // Stays false for a level that is not A8R8G8B8, and the chain below then stops before writing
    // anything.
    bool pixels32 = false;
    return kit.readLevel(face, level - 1,
               [&](const sw::Rows& rows) {
                   pixels32 = rows.format == D3DFMT_A8R8G8B8;
                   if (pixels32)
                       pixels = {rows.bits, rows.pitch, rows.width, rows.height};
               })
        && pixels32
        && kit.writeLevel(face, level,
            [&](const sw::Rows& rows) { pixels.halveInto(rows.bits, rows.pitch, rows.width, rows.height); });
}

}

bool UploadKitLevel(sw::BaseTexture* kit, context3d::UploadLevels& levels, std::int32_t textureFormat,
    std::int32_t width, std::int32_t height, std::uint32_t level, std::uint32_t face, const std::uint8_t* data,
    std::int32_t bytesPerRow, std::int32_t dataFormat, std::int32_t dataWidth, std::int32_t dataHeight, bool bottomUp)
{
    // The size limit never drops below 1: level 3 of a 16 by 4 texture shifts to 2 by 0 and is
    // taken as 2 by 1.
    if (!kit || level >= levels.levelCount() || face >= levels.faces() || dataWidth > std::max(1, width >> level)
        || dataHeight > std::max(1, height >> level))
        return false;
    const std::optional<LevelRows> rows =
        PrepareLevelRows({data, bytesPerRow, dataFormat, dataWidth, dataHeight, bottomUp}, textureFormat);
    if (!rows)
        return false;
    const bool written = kit->writeLevel(face, level, [&](const sw::Rows& to) {
        // The two pitches can differ, so rows are copied one by one, each cut to the destination's
        // pitch.
        const std::size_t bytes = std::min<std::size_t>(rows->rowBytes, std::size_t(to.pitch));
        for (std::uint32_t y = 0; y < std::min(rows->rowCount, to.rows); ++y)
            std::memcpy(to.bits + y * to.pitch, rows->rows + y * rows->pitch, bytes);
    });
    // The level is marked only after the write succeeded, so a failed upload does not count
    // towards completeness.
    return written && levels.markUploaded(level, face);
}

void RebuildKitMips(sw::BaseTexture& kit, std::uint32_t levels, std::uint32_t faces)
{
    for (std::uint32_t face = 0; face < faces; ++face) {
        // When a copy is refused partway, the box filter starts over from level 1 of the same
        // face.
        if (kit.isRenderTarget() && halvedByCopies(kit, face, levels))
            continue;
        // Each level is read from the one above it, so after a failure the lower ones would only
        // be built from an outdated level.
        for (std::uint32_t level = 1; level < levels; ++level)
            if (!boxFiltered(kit, face, level))
                break;
    }
}

const TextureSwiftAccess* AccessSwift(const BaseTexture* texture)
{
    // TextureSwiftAccess is not a base of BaseTexture, so the cast goes sideways through the
    // object's real type; a null texture gives null.
    return dynamic_cast<const TextureSwiftAccess*>(texture);
}

TextureSwiftAccess* AccessSwift(BaseTexture* texture) { return dynamic_cast<TextureSwiftAccess*>(texture); }

void VertexBufferSwift::detach()
{
    kit_.reset();
    VertexBuffer::detach();
}

template <class Fill>
bool VertexBufferSwift::write(std::int32_t startVertex, std::int32_t count, Fill fill)
{
    if (!within(startVertex, count, vertexCount()) || !kit_)
        return false;
    if (count == 0)
        return true;
    // Vertices become bytes here: with 5 words a vertex the stride is 20, so 4 vertices from
    // vertex 10 write 80 bytes at offset 200.
    return kit_->write(std::uint32_t(startVertex) * stride(), std::uint32_t(count) * stride(),
        [&](std::uint8_t* to) { fill(to, std::size_t(count) * stride()); });
}

bool VertexBufferSwift::upload(const std::uint8_t* data, std::int32_t startVertex, std::int32_t count)
{
    return data
        && write(startVertex, count, [&](std::uint8_t* to, std::size_t bytes) { std::memcpy(to, data, bytes); });
}

bool VertexBufferSwift::uploadDoubles(const double* data, std::int32_t startVertex, std::int32_t count)
{
    return data && write(startVertex, count, [&](std::uint8_t* to, std::size_t bytes) {
        // Each double narrows to one float, so `data` must hold count times wordsPerVertex values:
        // 4 vertices of 5 words read 20 doubles.
        for (std::size_t i = 0; i < bytes / 4; ++i) {
            const float value = float(data[i]);
            std::memcpy(to + i * 4, &value, 4);
        }
    });
}

void IndexBufferSwift::detach()
{
    kit_.reset();
    // Without this, ensureBuffer would make a new buffer on the device after the detach.
    device_ = nullptr;
    IndexBuffer::detach();
}

sw::IndexBuffer* IndexBufferSwift::ensureBuffer(bool wide) const
{
    const auto count = std::uint32_t(std::max(indexCount(), 0));
    // A replacement does not receive the old buffer's indices here, which is why widen reads them
    // out before asking for the wide one.
    if (device_ && count > 0 && (!kit_ || kit_->count() != count || kit_->isWide() != wide))
        kit_ = device_->createIndexBuffer(count, wide);
    return kit_.get();
}

const sw::IndexBuffer* IndexBufferSwift::kitBuffer() const { return ensureBuffer(wide_); }

bool IndexBufferSwift::fits(std::int32_t startOffset, std::int32_t count) const
{
    return within(startOffset, count, indexCount()) && ensureBuffer(wide_);
}

// The indices already stored move into a buffer of 32-bit indices.
bool IndexBufferSwift::widen()
{
    // Needs an existing 16-bit buffer; upload32 ensures that by calling fits first and testing
    // `wide_`.
    std::vector<std::uint32_t> stored(static_cast<std::size_t>(indexCount()));
    if (!kit_->read([&](const void* bits) {
            const auto* narrow = static_cast<const std::uint16_t*>(bits);
            std::copy(narrow, narrow + stored.size(), stored.begin());
        }))
        return false;
    sw::IndexBuffer* wide = ensureBuffer(true);
    if (!wide || !wide->write(0, std::uint32_t(stored.size()), [&](void* bits) {
            std::memcpy(bits, stored.data(), stored.size() * 4);
        }))
        return false;
    wide_ = true;
    return true;
}

template <class Index>
bool IndexBufferSwift::store(const Index* indices, std::int32_t startOffset, std::int32_t count)
{
    if (count == 0)
        return true;
    const bool written = kit_->write(std::uint32_t(startOffset), std::uint32_t(count),
        [&](void* bits) { WriteIndices(indices, count, bits, wide_); });
    if (!written)
        return false;
    // Having passed fits, a count equal to the buffer's must start at 0 and replaces every index,
    // so the old range is dropped. A partial upload only widens it: after indices 0 to 9, storing
    // 3 and 4 over some of them still leaves 0 to 9.
    if (count == indexCount())
        forgetIndices();
    noteIndices(indices, count);
    return true;
}

bool IndexBufferSwift::upload16(const std::uint16_t* indices, std::int32_t startOffset, std::int32_t count)
{
    return indices && fits(startOffset, count) && store(indices, startOffset, count);
}

bool IndexBufferSwift::upload32(const std::uint32_t* indices, std::int32_t startOffset, std::int32_t count)
{
    if (!indices || !fits(startOffset, count))
        return false;
    // Widening comes before the store, which writes at the width `wide_` tells. The buffer then
    // stays wide, even for later uploads of small indices.
    if (NeedsWideIndices(indices, count) && !wide_ && !widen())
        return false;
    return store(indices, startOffset, count);
}

bool ProgramSwift::upload(const std::uint8_t* vertexProgram, std::int32_t vertexLength,
    const std::uint8_t* fragmentProgram, std::int32_t fragmentLength)
{
    // After a detach stage() is null, and the callback returns false instead of following it.
    return take(TranslateProgram(*this,
        [this](shaders::ShaderBuilderD3D9& builder) { return stage() && builder.setRenderStage(*stage()); },
        vertexProgram, vertexLength, fragmentProgram, fragmentLength));
}

}
