// A shader program on a Direct3D 9 device.
#include "quelt3d/shaders/ShaderD3D9.h"

namespace quelt3d::shaders {

// Keeps a counted reference to the device for its whole life, and turns the stored token streams
// into device shaders in create, which must succeed before bind has anything to set.
ShaderD3D9::ShaderD3D9(IDirect3DDevice9& device) : device_(device) { device_.AddRef(); }

ShaderD3D9::~ShaderD3D9()
{
    releaseShaders();
    device_.Release();
}

void ShaderD3D9::releaseShaders()
{
    if (vertexShader_)
        vertexShader_->Release();
    if (pixelShader_)
        pixelShader_->Release();
    vertexShader_ = nullptr;
    pixelShader_ = nullptr;
}

bool ShaderD3D9::bind()
{
    // Both calls are made before the results are joined, so a failure of one does not skip the
    // other.
    const bool pixel = SUCCEEDED(device_.SetPixelShader(pixelShader_));
    const bool vertex = SUCCEEDED(device_.SetVertexShader(vertexShader_));
    return pixel && vertex;
}

void ShaderD3D9::unbind()
{
    device_.SetPixelShader(nullptr);
    device_.SetVertexShader(nullptr);
}

bool ShaderD3D9::create()
{
    // Lets create run again without leaking the earlier shaders.
    releaseShaders();
    if (vertexTokens_.empty() && fragmentTokens_.empty())
        return false;
    if (!vertexTokens_.empty() && FAILED(device_.CreateVertexShader(vertexTokens_.data(), &vertexShader_)))
        return false;
    if (!fragmentTokens_.empty() && FAILED(device_.CreatePixelShader(fragmentTokens_.data(), &pixelShader_)))
        return false;
    return true;
}

}
