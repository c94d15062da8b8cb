// A shader program on the kit's device.
#include "quelt3d/shaders/ShaderSwift.h"

namespace quelt3d::shaders {

// Creates the kit's shaders from the stored token streams and sets or clears them on the device;
// create has to succeed before bind has shaders to set.
bool ShaderSwift::bind()
{
    const bool vertex = device_.setVertexShader(vertexShader_.get());
    const bool pixel = device_.setPixelShader(pixelShader_.get());
    return vertex && pixel;
}

void ShaderSwift::unbind()
{
    device_.setVertexShader(nullptr);
    device_.setPixelShader(nullptr);
}

bool ShaderSwift::create()
{
    // Old shaders go first, so a failed create cannot leave an earlier pair bound to new tokens.
    vertexShader_.reset();
    pixelShader_.reset();
    if (vertexTokens_.empty() && fragmentTokens_.empty())
        return false;
    if (!vertexTokens_.empty() && !(vertexShader_ = device_.createVertexShader(vertexTokens_.data())))
        return false;
    if (!fragmentTokens_.empty() && !(pixelShader_ = device_.createPixelShader(fragmentTokens_.data())))
        return false;
    return true;
}

}
