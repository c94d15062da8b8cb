// Program uploads on a Direct3D 9 device.
#include "quelt3d/context3d/ProgramD3D9.h"

namespace quelt3d::Context3D {

// Runs the shared translation against a Direct3D 9 device and hands the result to the base class.
// Once detached, the device pointer is null, and a pair that passes validation then fails in the
// attach callback.
void ProgramD3D9::detach()
{
    device_ = nullptr;
    TranslatedProgram::detach();
}

bool ProgramD3D9::upload(const std::uint8_t* vertexProgram, std::int32_t vertexLength,
    const std::uint8_t* fragmentProgram, std::int32_t fragmentLength)
{
    return take(TranslateProgram(*this,
        [this](shaders::ShaderBuilderD3D9& builder) {
            if (device_)
                builder.setDevice(*device_);
            return device_ != nullptr;
        },
        vertexProgram, vertexLength, fragmentProgram, fragmentLength));
}

}
