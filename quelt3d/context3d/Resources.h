// The device-independent bases of the resources a render stage creates.
#pragma once

#include <cstdint>

namespace quelt3d::Context3D {

class RenderStage;

// Kinds, which are also the indices of the stage's resource accounting.
enum ResourceKind : int {
    baseResource = 0,
    textureResource = 1,
    cubeTextureResource = 2,
    programResource = 4,
    indexBufferResource = 5,
    vertexBufferResource = 6,
    rectangleTextureResource = 7,
};

// Counted: created with one reference, destroyed when the last goes.
class Resource {
public:
    explicit Resource(RenderStage& stage);
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // The stage lets go of the resource; back ends also release their device objects.
    virtual void detach() { stage_ = nullptr; }
    // Gives its accounted memory back and leaves its stage's list while still attached.
    virtual ~Resource();
    virtual int kind() const { return baseResource; }
    virtual bool isValid() const = 0;

    void retain() { ++references_; }
    void release();
    std::uint32_t serial() const { return serial_; }
    // Takes the stage's next serial, so that what caches the resource by serial sees it as changed.
    void renewSerial();
    std::uint32_t references() const { return references_; }
    RenderStage* stage() const { return stage_; }
    bool belongsTo(const RenderStage& stage) const { return stage_ == &stage; }
    // Memory of `kind` that the stage reserved for this resource.
    void setAccounting(int kind, std::uint64_t bytes);

private:
    std::uint32_t serial_;
    std::uint32_t references_ = 1;
    RenderStage* stage_;
    int accountedKind_ = -1;
    std::uint64_t accountedBytes_ = 0;
};

class BaseTexture : public Resource {
public:
    BaseTexture(RenderStage& stage, std::int32_t format, std::int32_t width, std::int32_t height,
        std::uint32_t streamingLevels);

    virtual void beginFullUpload() {}
    virtual void endFullUpload() {}
    virtual bool upload(const std::uint8_t* data, std::int32_t bytesPerRow, std::int32_t format, std::int32_t width,
        std::int32_t height, bool bottomUp) = 0;
    // Whether everything sampling reads has been uploaded.
    virtual bool isComplete(bool mipSampled) const { return true; }
    virtual std::uint32_t lowestUploadedLevel() const { return lowestUploadedLevel_; }

    // Where the next upload goes: a mip level, and for a cube texture a face.
    void setUploadTarget(std::uint32_t level, std::uint32_t face)
    {
        uploadLevel_ = level;
        uploadFace_ = face;
    }
    std::uint32_t uploadLevel() const { return uploadLevel_; }
    std::uint32_t uploadFace() const { return uploadFace_; }

    std::int32_t usedFormat() const { return usedFormat_; }
    std::int32_t recordedFormat() const { return recordedFormat_; }
    // The format the recording named, when the texture was made in another (its data is transcoded).
    void setRecordedFormat(std::int32_t format) { recordedFormat_ = format; }
    std::uint32_t streamingLevels() const { return streamingLevels_; }
    bool isStreaming() const { return streamingLevels_ != 0; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

protected:
    bool hasSizeAndFormat() const;

    std::int32_t usedFormat_;
    std::int32_t recordedFormat_;
    std::uint32_t streamingLevels_;
    std::uint32_t lowestUploadedLevel_ = 0;
    std::int32_t width_;
    std::int32_t height_;
    std::uint32_t uploadLevel_ = 0;
    std::uint32_t uploadFace_ = 0;
};

class Texture : public BaseTexture {
public:
    using BaseTexture::BaseTexture;
    int kind() const override { return textureResource; }
    bool isValid() const override { return hasSizeAndFormat(); }
};

// Square; its size is both width and height.
class CubeTexture : public BaseTexture {
public:
    CubeTexture(RenderStage& stage, std::int32_t format, std::int32_t size, std::uint32_t streamingLevels)
        : BaseTexture(stage, format, size, size, streamingLevels)
    {
    }
    int kind() const override { return cubeTextureResource; }
    bool isValid() const override { return hasSizeAndFormat(); }
    std::int32_t size() const { return width_; }
};

class RectangleTexture : public BaseTexture {
public:
    RectangleTexture(RenderStage& stage, std::int32_t format, std::int32_t width, std::int32_t height)
        : BaseTexture(stage, format, width, height, 0)
    {
    }
    int kind() const override { return rectangleTextureResource; }
    bool isValid() const override { return hasSizeAndFormat(); }
};

// What the draw checks read of one program stage; filled when the program is uploaded.
struct ProgramDeclarations {
    static constexpr int samplers = 8;
    static constexpr int streams = 8;
    bool samplerDeclared[samplers] = {};
    std::uint64_t samplerWord[samplers] = {};  // the sampler operand, as the state block's sampler word
    bool streamRead[streams] = {};
};

class Program : public Resource {
public:
    using Resource::Resource;
    int kind() const override { return programResource; }
    bool isValid() const override { return valid; }
    virtual bool upload(const std::uint8_t* vertexProgram, std::int32_t vertexLength,
        const std::uint8_t* fragmentProgram, std::int32_t fragmentLength) = 0;
    // After a failed upload, the first code it met; 0 when the back end tells none.
    int failureCode() const { return failureCode_; }

    bool valid = true;
    ProgramDeclarations vertex;
    ProgramDeclarations fragment;

protected:
    int failureCode_ = 0;
};

class IndexBuffer : public Resource {
public:
    IndexBuffer(RenderStage& stage, std::int32_t indexCount) : Resource(stage), indexCount_(indexCount) {}
    int kind() const override { return indexBufferResource; }
    bool isValid() const override { return indexCount_ != 0; }
    virtual bool upload16(const std::uint16_t* indices, std::int32_t startOffset, std::int32_t count) = 0;
    virtual bool upload32(const std::uint32_t* indices, std::int32_t startOffset, std::int32_t count) = 0;
    virtual bool hasDeviceBuffer() const { return true; }

    std::int32_t indexCount() const { return indexCount_; }
    std::uint32_t smallestIndex() const { return smallestIndex_; }
    std::uint32_t largestIndex() const { return largestIndex_; }
    bool hasIndices() const { return smallestIndex_ <= largestIndex_; }

protected:
    // Forgets the uploaded range, as a full upload does before noting its indices.
    void forgetIndices()
    {
        smallestIndex_ = 0xffffffff;
        largestIndex_ = 0;
    }
    // Widens the range of uploaded indices by these.
    template <class Index>
    void noteIndices(const Index* indices, std::int32_t count)
    {
        for (std::int32_t i = 0; i < count; ++i) {
            smallestIndex_ = indices[i] < smallestIndex_ ? indices[i] : smallestIndex_;
            largestIndex_ = indices[i] > largestIndex_ ? indices[i] : largestIndex_;
        }
    }

private:
    std::int32_t indexCount_;
    std::uint32_t smallestIndex_ = 0xffffffff;
    std::uint32_t largestIndex_ = 0;
};

class VertexBuffer : public Resource {
public:
    VertexBuffer(RenderStage& stage, std::int32_t vertexCount, std::int32_t wordsPerVertex)
        : Resource(stage), wordsPerVertex_(wordsPerVertex), vertexCount_(vertexCount)
    {
    }
    int kind() const override { return vertexBufferResource; }
    bool isValid() const override { return wordsPerVertex_ != 0 && vertexCount_ != 0; }
    virtual bool upload(const std::uint8_t* data, std::int32_t startVertex, std::int32_t vertexCount) = 0;
    virtual bool uploadDoubles(const double* data, std::int32_t startVertex, std::int32_t vertexCount) = 0;
    virtual bool hasDeviceBuffer() const { return true; }

    std::int32_t wordsPerVertex() const { return wordsPerVertex_; }
    std::int32_t vertexCount() const { return vertexCount_; }

private:
    std::int32_t wordsPerVertex_;
    std::int32_t vertexCount_;
};

}
