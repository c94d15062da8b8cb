// A shader program of the software render stage: the kit's vertex and pixel shaders made of the token streams.
#pragma once

#include "quelt3d/shaders/TranslatedShader.h"

#include "platform/d3d9/kit/KitDevice.h"

#include <cstdint>
#include <memory>

namespace quelt3d::shaders {

// What a render stage over the kit offers the builder.
class SwiftDeviceSource {
public:
    virtual sw::Device* swiftDevice() const = 0;

protected:
    ~SwiftDeviceSource() = default;
};

class ShaderSwift final : public TranslatedShader {
public:
    // `device` outlives the shader: the stage releases its programs' shaders before its device.
    explicit ShaderSwift(sw::Device& device) : device_(device) {}

    // Constants are the render stage's to set.
    bool setConstants(std::uint8_t, std::uint32_t, const float*, std::uint32_t) override { return true; }
    bool bind() override;
    void unbind() override;
    bool create() override;

    const sw::VertexShader* vertexShader() const { return vertexShader_.get(); }
    const sw::PixelShader* pixelShader() const { return pixelShader_.get(); }

private:
    sw::Device& device_;
    std::unique_ptr<sw::VertexShader> vertexShader_;
    std::unique_ptr<sw::PixelShader> pixelShader_;
};

}
