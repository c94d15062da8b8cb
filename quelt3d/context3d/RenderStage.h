// The device-independent half of a context: state block, resources, limits and draw validation.
#pragma once

#include "quelt3d/context3d/StateBlock.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quelt3d {
class ReplayCanvas;
}

namespace quelt3d::Context3D {

// What a failed check does: raise its code as an int, or make the operation return false.
enum class OnError { returnFalse, raise };

// What readPixels reads: the render-to-texture target when asked for, one is set and it was drawn into
// since, else the back buffer once drawn into at its configured size; 0 x 0 when there is nothing to read.
struct ReadTarget {
    const BaseTexture* texture = nullptr;  // null for the back buffer
    std::uint32_t surfaceSelector = 0;     // the face of a cube texture
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class RenderStage {
public:
    static constexpr int resourceKinds = 8;
    static constexpr std::uint32_t drawCallLimit = 32768;
    static constexpr int checkFlagCount = 5;

    // Back-end kind 2 allows 4096-pixel textures; the Direct3D 9 back end passes 0.
    explicit RenderStage(int backEndKind);
    RenderStage(const RenderStage&) = delete;
    RenderStage& operator=(const RenderStage&) = delete;
    // Releases the state block's references, then detaches every resource, newest first.
    virtual ~RenderStage();

    virtual bool initialize() { return true; }
    virtual bool setWireFrame(bool) { return false; }
    virtual void presentFrame() {}
    // Performs the state block's pending clear or draw.
    virtual bool execute() = 0;
    // Each adds the new resource to the resource list; null when it cannot be made.
    virtual Texture* createTexture(std::int32_t width, std::int32_t height, std::int32_t format,
        bool optimizeForRenderToTexture, std::uint32_t streamingLevels) = 0;
    virtual CubeTexture* createCubeTexture(std::int32_t size, std::int32_t format, bool optimizeForRenderToTexture,
        std::uint32_t streamingLevels) = 0;
    virtual RectangleTexture* createRectangleTexture(std::int32_t width, std::int32_t height, std::int32_t format,
        bool optimizeForRenderToTexture) = 0;
    virtual Program* createProgram() = 0;
    virtual IndexBuffer* createIndexBuffer(std::int32_t indexCount) = 0;
    virtual VertexBuffer* createVertexBuffer(std::int32_t vertexCount, std::int32_t wordsPerVertex) = 0;
    virtual void presentToScreen() = 0;
    virtual ReadTarget readTarget(bool) const { return {}; }
    virtual bool readPixels(ReplayCanvas& canvas, bool fromRenderTexture) = 0;
    virtual int renderModeCode() const = 0;
    virtual void describe(std::string& text) const = 0;
    virtual std::int32_t maxBackBufferSize() const { return 2048; }
    virtual std::int32_t maxTextureSize() const { return backEndKind_ == 2 ? 4096 : 2048; }
    virtual int version() const = 0;

    bool configureBackBuffer(std::int32_t width, std::int32_t height, std::int32_t antiAlias,
        bool enableDepthAndStencil, float scale);
    bool setRenderToTexture(BaseTexture* texture, bool enableDepthAndStencil, std::uint32_t surfaceSelector,
        std::uint32_t antiAlias, std::uint32_t colorOutputIndex);
    bool clear(float red, float green, float blue, float alpha, float depth, std::uint32_t stencil, std::uint32_t mask);
    bool drawTriangles(IndexBuffer* indexBuffer, std::int32_t firstIndex, std::int32_t triangleCount);
    // Ends a frame; `frameStarted` tells whether this is the first present since the back buffer was
    // cleared. Does nothing unless errors are raised.
    void present(bool reportErrors, OnError onError, bool& frameStarted);
    bool countDrawCall();

    bool setCulling(std::int32_t face);
    bool setDepthTest(bool depthMask, std::int32_t compareMode);
    bool setScissorRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    bool setBlendFactors(std::int32_t source, std::int32_t destination);
    bool setColorMask(bool red, bool green, bool blue, bool alpha);
    void setStencilReferenceValue(std::uint32_t reference, std::uint32_t readMask, std::uint32_t writeMask);
    bool setStencilActions(std::int32_t face, std::int32_t compareMode, std::int32_t actionOnDepthFail,
        std::int32_t actionOnDepthPassStencilFail, std::int32_t actionOnBothPass);
    // Indices are unsigned: -1 is out of range, not a slot.
    bool setVertexBufferAt(std::uint32_t index, VertexBuffer* buffer, std::int32_t bufferOffset, std::int32_t format,
        OnError onError);
    bool setTextureAt(std::uint32_t sampler, BaseTexture* texture, OnError onError);
    bool setSamplerStateAt(std::uint32_t sampler, std::int32_t wrap, std::int32_t filter, std::int32_t mipFilter,
        OnError onError);
    void setProgram(Program* program);
    // `dataBytes` is what `data` holds: numRegisters registers of four values need 16 bytes each
    // (32 for doubles).
    bool setProgramConstantsFromVectors(std::int32_t programType, const float* data, std::int64_t firstRegister,
        std::int64_t numRegisters, std::int64_t dataBytes, OnError onError);
    bool setProgramConstantsFromDoubles(std::int32_t programType, const double* data, std::int64_t firstRegister,
        std::int64_t numRegisters, std::int64_t dataBytes, OnError onError);

    bool validateDrawState(const StateBlock& state, OnError onError) const;
    // The state block's sampler against the program's declaration and the bound texture.
    bool checkSampler(const StateBlock& state, int sampler, OnError onError) const;

    bool reserveResource(int kind, std::uint64_t bytes);
    void releaseResource(int kind, std::uint64_t bytes);
    static std::uint64_t estimateTextureBytes(std::int32_t width, std::int32_t height, std::int32_t format,
        bool withoutMipChain);
    std::uint32_t nextSerial();
    void trackResource(Resource* resource);
    void untrackResource(Resource* resource);

    StateBlock& state() { return state_; }
    const StateBlock& state() const { return state_; }
    const std::vector<Resource*>& resources() const { return resources_; }
    std::uint32_t resourceCount(int kind) const { return accounts_[kind].countInUse; }
    std::uint64_t resourceMemory(int kind) const { return accounts_[kind].memoryInUse; }
    std::uint32_t drawCalls() const { return drawCalls_; }
    std::uint32_t presents() const { return presents_; }
    std::uint8_t clearedBackBuffer() const { return clearedBackBuffer_; }
    std::uint8_t clearedRenderTexture() const { return clearedRenderTexture_; }
    bool checkFlag(int flag) const { return checkFlags_[flag]; }
    void setCheckFlag(int flag, bool on) { checkFlags_[flag] = on; }

protected:
    // Whether the back end can render into the texture.
    virtual bool canRenderTo(const BaseTexture&) const { return true; }
    // The back end finishes what was drawn into the render-to-texture target before it is let go.
    virtual void resolveRenderTexture() {}

    // Reserves the resource's memory, then makes it; null when its kind is at a limit.
    template <class R, class... Arguments>
    R* makeResource(int kind, std::uint64_t bytes, Arguments&&... arguments)
    {
        if (!reserveResource(kind, bytes))
            return nullptr;
        R* made = new R(*this, std::forward<Arguments>(arguments)...);
        made->setAccounting(kind, bytes);
        return made;
    }
    void setNextSerial(std::uint32_t serial) { nextSerial_ = serial; }

private:
    struct Account {
        std::uint64_t memoryLimit = 0;
        std::uint32_t countLimit = 0;
        std::uint64_t memoryInUse = 0;
        std::uint32_t countInUse = 0;
    };

    template <class Value>
    bool setProgramConstants(std::int32_t programType, const Value* data, std::int64_t firstRegister,
        std::int64_t numRegisters, std::int64_t dataBytes, OnError onError);
    void releaseRenderTexture();
    bool validateTargetAndDraw(const StateBlock& state, OnError onError) const;
    bool validateSamplers(const StateBlock& state, OnError onError) const;
    bool validateStreams(const StateBlock& state, OnError onError) const;
    bool validateScissor(const StateBlock& state, OnError onError) const;

    std::vector<Resource*> resources_;
    Account accounts_[resourceKinds];
    std::uint32_t drawCalls_ = 0;
    std::uint32_t nextSerial_ = 1;
    std::uint8_t clearedBackBuffer_ = 0;
    std::uint8_t clearedRenderTexture_ = 0;
    int backEndKind_;
    StateBlock state_;
    bool checkFlags_[checkFlagCount] = {true, true, true, true, true};
    bool frameFlag_ = false;
    std::uint32_t presents_ = 0;
};

// Raises `code` when asked to, else makes the check fail.
bool fail(OnError onError, int code);

}
