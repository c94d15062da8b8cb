// Program uploads on a Direct3D 9 device.
#include "quelt3d/context3d/ProgramD3D9.h"

#include "quelt3d/context3d/ProgramTranslation.h"

namespace quelt3d::Context3D {

void ProgramD3D9::detach()
{
    shader_.reset();
    device_ = nullptr;
    Program::detach();
}

bool ProgramD3D9::upload(const std::uint8_t* vertexProgram, std::int32_t vertexLength,
    const std::uint8_t* fragmentProgram, std::int32_t fragmentLength)
{
    ProgramTranslation translation = TranslateProgram(*this,
        [this](shaders::ShaderBuilderD3D9& builder) {
            if (device_)
                builder.setDevice(*device_);
            return device_ != nullptr;
        },
        vertexProgram, vertexLength, fragmentProgram, fragmentLength);
    failureCode_ = translation.code;
    shader_ = std::move(translation.shader);
    if (shader_)
        halfPixelRegister_ = translation.halfPixelRegister;
    return shader_ != nullptr;
}

}
