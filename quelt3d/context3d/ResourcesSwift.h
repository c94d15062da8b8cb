// The software render stage's resources, each over one object of the software renderer kit.
#pragma once

#include "quelt3d/context3d/ProgramTranslation.h"
#include "quelt3d/context3d/Resources.h"
#include "quelt3d/context3d/UploadLevels.h"

#include "platform/d3d9/kit/KitDevice.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace quelt3d::Context3D {

// What the stage does with any of its textures.
class TextureSwiftAccess {
public:
    virtual const sw::BaseTexture* kitTexture() const = 0;
    // Added to the bias of every sampler that reads the texture.
    virtual float lodBias() const = 0;
    // Level 0 (of the face a cube target selects) receives what `target` rendered; the levels below follow it
    // when the texture is next sampled with mipmaps.
    virtual bool receiveTarget(sw::RenderTarget& target, std::uint32_t surfaceSelector) = 0;
    // Makes the levels below level 0 again once a render into the texture left them behind.
    virtual void refreshMips() = 0;

protected:
    ~TextureSwiftAccess() = default;
};

// Uploads a level of one face of `kit`, whose levels `levels` keeps track of; false when the level or face is
// not the texture's, the upload is larger than the level or its rows cannot be made or written.
bool UploadKitLevel(sw::BaseTexture* kit, context3d::UploadLevels& levels, std::int32_t textureFormat,
    std::int32_t width, std::int32_t height, std::uint32_t level, std::uint32_t face, const std::uint8_t* data,
    std::int32_t bytesPerRow, std::int32_t dataFormat, std::int32_t dataWidth, std::int32_t dataHeight, bool bottomUp);

// Makes levels 1 to `levels` - 1 of each face from the level above: by device copies in a render-target texture,
// else (or when a copy is refused) by the box filter, which reads 32-bit pixels only.
void RebuildKitMips(sw::BaseTexture& kit, std::uint32_t levels, std::uint32_t faces);

// Binds the kit's texture to one of the device-independent texture bases.
template <class Base, class Kit>
class KitTexture : public Base, public TextureSwiftAccess {
public:
    template <class... BaseArguments>
    KitTexture(RenderStage& stage, std::unique_ptr<Kit> kit, std::uint32_t faces, std::uint32_t streamingLevels,
        BaseArguments... arguments)
        : Base(stage, arguments...),
          kit_(std::move(kit)),
          levels_(std::uint32_t(std::max(this->width_, 0)), std::uint32_t(std::max(this->height_, 0)), faces,
              streamingLevels)
    {
    }

    void detach() override
    {
        kit_.reset();
        Base::detach();
    }
    // Width, height, a format of the table and a kit object.
    bool isValid() const override { return Base::isValid() && kit_ != nullptr; }
    bool upload(const std::uint8_t* data, std::int32_t bytesPerRow, std::int32_t format, std::int32_t width,
        std::int32_t height, bool bottomUp) override
    {
        if (!UploadKitLevel(kit_.get(), levels_, this->usedFormat_, this->width_, this->height_, this->uploadLevel(),
                this->uploadFace(), data, bytesPerRow, format, width, height, bottomUp))
            return false;
        this->lowestUploadedLevel_ = lowestUploadedLevel();
        return true;
    }
    bool isComplete(bool mipSampled) const override { return levels_.isComplete(mipSampled); }
    std::uint32_t lowestUploadedLevel() const override
    {
        return std::uint32_t(std::max(0, levels_.lowestMissingLevel()));
    }

    const sw::BaseTexture* kitTexture() const override { return kit_.get(); }
    float lodBias() const override { return lodBias_; }
    void setLodBias(float bias) { lodBias_ = bias; }
    bool receiveTarget(sw::RenderTarget& target, std::uint32_t surfaceSelector) override
    {
        const std::uint32_t face = levels_.faces() == 1 ? 0 : surfaceSelector;
        if (!kit_ || face >= levels_.faces() || !target.copyInto(*kit_, face))
            return false;
        levels_.clearAll(face);
        mipsStale_ = true;
        return true;
    }
    void refreshMips() override
    {
        if (!mipsStale_ || !kit_)
            return;
        mipsStale_ = false;
        RebuildKitMips(*kit_, levels_.levelCount(), levels_.faces());
    }

private:
    std::unique_ptr<Kit> kit_;
    context3d::UploadLevels levels_;
    float lodBias_ = 0;
    bool mipsStale_ = false;  // level 0 was rendered into; the levels below no longer follow it
};

class TextureSwift final : public KitTexture<Texture, sw::Texture> {
public:
    TextureSwift(RenderStage& stage, std::unique_ptr<sw::Texture> kit, std::int32_t width, std::int32_t height,
        std::int32_t format, std::uint32_t streamingLevels)
        : KitTexture(stage, std::move(kit), 1, streamingLevels, format, width, height, streamingLevels)
    {
    }
};

class CubeTextureSwift final : public KitTexture<CubeTexture, sw::CubeTexture> {
public:
    CubeTextureSwift(RenderStage& stage, std::unique_ptr<sw::CubeTexture> kit, std::int32_t size, std::int32_t format,
        std::uint32_t streamingLevels)
        : KitTexture(stage, std::move(kit), 6, streamingLevels, format, size, streamingLevels)
    {
    }
};

class RectangleTextureSwift final : public KitTexture<RectangleTexture, sw::Texture> {
public:
    RectangleTextureSwift(RenderStage& stage, std::unique_ptr<sw::Texture> kit, std::int32_t width,
        std::int32_t height, std::int32_t format)
        : KitTexture(stage, std::move(kit), 1, 0, format, width, height)
    {
    }
};

// The software side of a texture of this stage, or null for another texture.
const TextureSwiftAccess* AccessSwift(const BaseTexture* texture);
TextureSwiftAccess* AccessSwift(BaseTexture* texture);

class VertexBufferSwift final : public VertexBuffer {
public:
    VertexBufferSwift(RenderStage& stage, std::unique_ptr<sw::VertexBuffer> kit, std::int32_t vertexCount,
        std::int32_t wordsPerVertex)
        : VertexBuffer(stage, vertexCount, wordsPerVertex), kit_(std::move(kit))
    {
    }

    void detach() override;
    bool upload(const std::uint8_t* data, std::int32_t startVertex, std::int32_t vertexCount) override;
    bool uploadDoubles(const double* data, std::int32_t startVertex, std::int32_t vertexCount) override;
    bool hasDeviceBuffer() const override { return kit_ != nullptr; }

    const sw::VertexBuffer* kitBuffer() const { return kit_.get(); }
    std::uint32_t stride() const { return std::uint32_t(wordsPerVertex()) * 4; }

private:
    template <class Fill>
    bool write(std::int32_t startVertex, std::int32_t vertexCount, Fill fill);

    std::unique_ptr<sw::VertexBuffer> kit_;
};

// Holds 16-bit indices, widened to 32 bits once an upload carries an index above 65,535.
class IndexBufferSwift final : public IndexBuffer {
public:
    IndexBufferSwift(RenderStage& stage, sw::Device* device, std::int32_t indexCount)
        : IndexBuffer(stage, indexCount), device_(device)
    {
    }

    void detach() override;
    bool upload16(const std::uint16_t* indices, std::int32_t startOffset, std::int32_t count) override;
    bool upload32(const std::uint32_t* indices, std::int32_t startOffset, std::int32_t count) override;
    bool hasDeviceBuffer() const override { return kitBuffer() != nullptr; }

    // The kit's buffer, made on first need and made again only when the count or the index size changes.
    const sw::IndexBuffer* kitBuffer() const;

private:
    bool fits(std::int32_t startOffset, std::int32_t count) const;
    bool widen();
    template <class Index>
    bool store(const Index* indices, std::int32_t startOffset, std::int32_t count);
    sw::IndexBuffer* ensureBuffer(bool wide) const;

    sw::Device* device_;
    mutable std::unique_ptr<sw::IndexBuffer> kit_;
    bool wide_ = false;
};

class ProgramSwift final : public TranslatedProgram {
public:
    using TranslatedProgram::TranslatedProgram;

    // The upload of the Direct3D 9 stage, its shader made on the kit: on failure `failureCode` tells the first
    // code met.
    bool upload(const std::uint8_t* vertexProgram, std::int32_t vertexLength, const std::uint8_t* fragmentProgram,
        std::int32_t fragmentLength) override;
};

}
