// The render stage over the software renderer kit: resources, render targets, clears and draws.
#pragma once

#include "quelt3d/context3d/RenderStage.h"
#include "quelt3d/shaders/ShaderSwift.h"

#include "platform/d3d9/kit/KitDevice.h"

#include <map>
#include <memory>
#include <string>

namespace quelt3d::Context3D {

// Draws into its back buffer, or into a texture (a face of a cube) through a target of the texture's size and
// format, whose pixels the texture receives when the stage stops rendering into it.
class RenderStageSwift final : public RenderStage, public shaders::SwiftDeviceSource {
public:
    static constexpr int softwareRenderMode = 1;

    // `reason` tells why the software stage draws: 1 chosen explicitly, 2 by the user, 3 an old driver, 5 a
    // domain's memory; anything else, no hardware.
    explicit RenderStageSwift(int reason = 0);
    ~RenderStageSwift() override;

    // Makes the kit's device and puts it in the stage's starting state; false leaves a stage whose drawing
    // fails quietly.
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
    void presentToScreen() override {}
    ReadTarget readTarget(bool fromRenderTexture) const override;
    bool readPixels(ReplayCanvas& canvas, bool fromRenderTexture) override;
    int renderModeCode() const override { return softwareRenderMode; }
    void describe(std::string& text) const override;
    int version() const override { return 17; }

    sw::Device* swiftDevice() const override { return device_.get(); }

protected:
    bool canRenderTo(const BaseTexture& texture) const override;
    void resolveRenderTexture() override;

private:
    bool bindTargets();
    sw::RenderTarget* readSource(bool fromRenderTexture) const;
    bool clearTarget();
    bool draw();
    bool bindProgram();
    void bindSamplers();
    bool bindStreams(std::uint32_t& vertexCount);

    std::unique_ptr<sw::Device> device_;
    std::unique_ptr<sw::RenderTarget> backBuffer_;
    // Kept, with what was drawn into it, while the textures rendered into are of one shape.
    std::unique_ptr<sw::RenderTarget> textureTarget_;
    const sw::RenderTarget* boundTarget_ = nullptr;  // the one the device draws into
    // The render-to-texture target's texture once drawn into: it receives the target's pixels when it stops being
    // the target.
    const BaseTexture* drawnTexture_ = nullptr;
    std::map<std::string, std::unique_ptr<sw::VertexDeclaration>> declarations_;
    int reason_;
};

}
