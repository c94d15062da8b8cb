// The render stage on a Direct3D 9 device: resources, render targets, clears and draws.
#pragma once

#include "quelt3d/context3d/DeviceReference.h"
#include "quelt3d/context3d/DeviceStateCache.h"
#include "quelt3d/context3d/IDirect3DDevice9Wrapper.h"
#include "quelt3d/context3d/RenderStage.h"
#include "quelt3d/context3d/TargetBufferSetD3D9.h"
#include "quelt3d/shaders/ShaderBuilderD3D9.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace quelt3d::Context3D {

class TextureD3D9Access;

class RenderStageD3D9 final : public RenderStage, public shaders::Direct3D9DeviceSource {
public:
    static constexpr int directX9RenderMode = 3;

    // Initialises the wrapper; a wrapper without a device leaves a stage whose drawing fails quietly.
    explicit RenderStageD3D9(std::unique_ptr<IDirect3DDevice9Wrapper> wrapper);
    ~RenderStageD3D9() override;

    // Checks the device's capabilities and probes the adapter; false leaves every back buffer refused.
    bool initialize() override;
    bool setWireFrame(bool on) override;
    bool execute() override;
    Texture* createTexture(std::int32_t width, std::int32_t height, std::int32_t format,
        bool optimizeForRenderToTexture, std::uint32_t streamingLevels) override;
    CubeTexture* createCubeTexture(std::int32_t size, std::int32_t format, bool optimizeForRenderToTexture,
        std::uint32_t streamingLevels) override;
    RectangleTexture* createRectangleTexture(std::int32_t width, std::int32_t height, std::int32_t format,
        bool optimizeForRenderToTexture) override;
    Program* createProgram() override;
    IndexBuffer* createIndexBuffer(std::int32_t indexCount) override;
    VertexBuffer* createVertexBuffer(std::int32_t vertexCount, std::int32_t wordsPerVertex) override;
    void presentToScreen() override;
    ReadTarget readTarget(bool fromRenderTexture) const override;
    // Copies the overlap of the read target and the canvas, every pixel read made opaque.
    bool readPixels(ReplayCanvas& canvas, bool fromRenderTexture) override;
    bool readPixels(const CanvasPixels& canvas, bool fromRenderTexture);
    int renderModeCode() const override { return directX9RenderMode; }
    void describe(std::string& text) const override;
    std::int32_t maxBackBufferSize() const override { return maxBackBufferSize_; }
    int version() const override { return 17; }

    IDirect3DDevice9* direct3DDevice() const override { return wrapper_->device(); }
    IDirect3DDevice9Wrapper& wrapper() const { return *wrapper_; }
    // Mip levels are made by the software box filter on this adapter.
    bool makesMipsInSoftware() const { return softwareMips_; }

protected:
    bool canRenderTo(const BaseTexture& texture) const override;
    void resolveRenderTexture() override;

private:
    bool clearTarget();
    bool draw();
    void beginScene(IDirect3DDevice9& device);
    bool bindTargets();
    TargetBufferSetD3D9* activeTargets();
    TargetBufferSetD3D9* readSource(bool fromRenderTexture) const;
    void setSamplers();
    bool setTexture(int sampler);
    void regenerateMips(TextureD3D9Access& texture);
    bool setStreams(UINT& vertexCount);
    void setScissor();
    bool bindProgram();

    std::unique_ptr<IDirect3DDevice9Wrapper> wrapper_;
    std::unique_ptr<TargetBufferSetD3D9> backBufferTargets_;
    std::unique_ptr<TargetBufferSetD3D9> textureTargets_;
    // What the bound target set renders: the back buffer (null) or a texture and its surface selector.
    std::uint32_t boundTextureSerial_ = 0;
    // The texture the set renders for; its serial changes when data is uploaded into it.
    const BaseTexture* boundTexture_ = nullptr;
    std::uint32_t boundSelector_ = 0;
    const TargetBufferSetD3D9* boundSet_ = nullptr;
    bool renderTextureDrawn_ = false;
    const void* boundShader_ = nullptr;
    const void* boundIndices_ = nullptr;
    std::int32_t viewportWidth_ = 0;
    std::int32_t viewportHeight_ = 0;
    std::int32_t maxBackBufferSize_ = 0;
    bool softwareMips_ = false;
    std::unordered_map<std::string, DeviceReference<IDirect3DVertexDeclaration9>> declarations_;
    DeviceStateCache cache_;
};

}
