// A render stage without a device: validates each clear and draw and records what it would do.
#pragma once

#include "quelt3d/context3d/RenderStage.h"

#include <string>
#include <vector>

namespace quelt3d::Context3D::testing {

// Uploads report success without reading their arguments, so a test can pass placeholder data.
// They leave the lowest uploaded level alone too, which is why a test sets it by hand.
class RecordingTexture final : public Texture {
public:
    using Texture::Texture;
    bool upload(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool) override { return true; }
    void setLowestUploadedLevel(std::uint32_t level) { lowestUploadedLevel_ = level; }
};

class RecordingCubeTexture final : public CubeTexture {
public:
    using CubeTexture::CubeTexture;
    bool upload(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool) override { return true; }
};

class RecordingRectangleTexture final : public RectangleTexture {
public:
    using RectangleTexture::RectangleTexture;
    bool upload(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool) override { return true; }
};

class RecordingProgram final : public Program {
public:
    using Program::Program;
    bool upload(const std::uint8_t*, std::int32_t, const std::uint8_t*, std::int32_t) override { return true; }
};

class RecordingIndexBuffer final : public IndexBuffer {
public:
    using IndexBuffer::IndexBuffer;
    // The values are not kept; they go to the inherited noteIndices with their count, while the
    // start offset is ignored.
    bool upload16(const std::uint16_t* indices, std::int32_t, std::int32_t count) override
    {
        noteIndices(indices, count);
        return true;
    }
    bool upload32(const std::uint32_t* indices, std::int32_t, std::int32_t count) override
    {
        noteIndices(indices, count);
        return true;
    }
};

class RecordingVertexBuffer final : public VertexBuffer {
public:
    using VertexBuffer::VertexBuffer;
    bool upload(const std::uint8_t*, std::int32_t, std::int32_t) override { return true; }
    bool uploadDoubles(const double*, std::int32_t, std::int32_t) override { return true; }
};

// Creates resources that need no device and logs operations as text, so a test can compare the
// sequence of clears, draws and presents with what it expects.
class RecordingRenderStage final : public RenderStage {
public:
    explicit RecordingRenderStage(int backEndKind = 0) : RenderStage(backEndKind) {}

    // Validation comes first: a refused operation returns false and leaves no entry in the log. A
    // pending operation other than a clear is logged as a draw.
    bool execute() override
    {
        if (!validateDrawState(state(), onError))
            return false;
        operations.push_back(state().pendingOperation == pendingClear ? "clear" : "draw");
        return true;
    }
    // As in the other factories, makeResource gets the resource kind and a byte size ahead of the
    // constructor's arguments. The unnamed bool has no effect.
    Texture* createTexture(std::int32_t width, std::int32_t height, std::int32_t format, bool,
        std::uint32_t streamingLevels) override
    {
        return makeResource<RecordingTexture>(textureResource, estimateTextureBytes(width, height, format, false),
            format, width, height, streamingLevels);
    }
    // The estimate covers one square face, so it is taken six times.
    CubeTexture* createCubeTexture(std::int32_t size, std::int32_t format, bool, std::uint32_t streamingLevels) override
    {
        return makeResource<RecordingCubeTexture>(cubeTextureResource,
            6 * estimateTextureBytes(size, size, format, false), format, size, streamingLevels);
    }
    RectangleTexture* createRectangleTexture(std::int32_t width, std::int32_t height, std::int32_t format, bool) override
    {
        return makeResource<RecordingRectangleTexture>(rectangleTextureResource,
            estimateTextureBytes(width, height, format, true), format, width, height);
    }
    // Programs are entered with a size of 0 bytes.
    Program* createProgram() override { return makeResource<RecordingProgram>(programResource, 0); }
    // Counts 2 bytes per index, so 3 indices make 6; the count is widened before the
    // multiplication. A later upload32 does not alter this figure.
    IndexBuffer* createIndexBuffer(std::int32_t count) override
    {
        return makeResource<RecordingIndexBuffer>(indexBufferResource, std::uint64_t(count) * 2, count);
    }
    // A word is 4 bytes: 3 vertices of 4 words make 48. Widening the count first keeps the whole
    // product in 64 bits.
    VertexBuffer* createVertexBuffer(std::int32_t count, std::int32_t words) override
    {
        return makeResource<RecordingVertexBuffer>(vertexBufferResource, std::uint64_t(count) * words * 4, count, words);
    }
    // Logs nothing, unlike presentFrame, which adds "present".
    void presentToScreen() override {}
    // Reports failure and leaves the canvas untouched, as there are no pixels to read.
    bool readPixels(ReplayCanvas&, bool) override { return false; }
    int renderModeCode() const override { return 0; }
    void describe(std::string& text) const override { text += "recording"; }
    int version() const override { return 1; }
    void presentFrame() override { operations.push_back("present"); }

    using RenderStage::setNextSerial;

    // Read at each execute, so a test can change it between operations.
    OnError onError = OnError::raise;
    // Oldest first; the stage never empties it, so a test that wants a fresh log clears it.
    std::vector<std::string> operations;
};

}
