// The render stage over the software renderer kit: resources, the back buffer, clears and draws.
#pragma once

#include "quelt3d/context3d/RenderStage.h"
#include "quelt3d/shaders/ShaderSwift.h"

#include "platform/d3d9/kit/KitDevice.h"

#include <map>
#include <memory>
#include <string>

namespace quelt3d::Context3D {

// Draws into its back buffer only: no texture is a target it can render to.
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
    bool canRenderTo(const BaseTexture&) const override { return false; }

private:
    bool bindBackBuffer();
    bool clearTarget();
    bool draw();
    bool bindProgram();
    void bindSamplers();
    bool bindStreams(std::uint32_t& vertexCount);

    std::unique_ptr<sw::Device> device_;
    std::unique_ptr<sw::RenderTarget> backBuffer_;
    std::map<std::string, std::unique_ptr<sw::VertexDeclaration>> declarations_;
    int reason_;
};

}
