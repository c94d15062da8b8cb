// A shader program on a Direct3D 9 device: the two token streams and the vertex and pixel shaders made of them.
#pragma once

#include "platform/d3d9/D3D9.h"
#include "quelt3d/shaders/TranslatedShader.h"

#include <cstdint>

namespace quelt3d::shaders {

class ShaderD3D9 final : public TranslatedShader {
public:
    // Holds a reference to `device`.
    explicit ShaderD3D9(IDirect3DDevice9& device);
    ShaderD3D9(const ShaderD3D9&) = delete;
    ShaderD3D9& operator=(const ShaderD3D9&) = delete;
    // Releases both shaders and the device.
    ~ShaderD3D9() override;

    // Constants are the render stage's to set.
    bool setConstants(std::uint8_t, std::uint32_t, const float*, std::uint32_t) override { return true; }
    bool bind() override;
    void unbind() override;

    bool create() override;

    IDirect3DVertexShader9* vertexShader() const { return vertexShader_; }
    IDirect3DPixelShader9* pixelShader() const { return pixelShader_; }

private:
    void releaseShaders();

    IDirect3DDevice9& device_;
    IDirect3DVertexShader9* vertexShader_ = nullptr;
    IDirect3DPixelShader9* pixelShader_ = nullptr;
};

}
