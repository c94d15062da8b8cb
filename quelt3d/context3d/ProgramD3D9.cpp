// Program uploads on a Direct3D 9 device.
#include "quelt3d/context3d/ProgramD3D9.h"

#include "quelt3d/context3d/ProgramUploadCheck.h"
#include "quelt3d/shaders/ShaderBuilderD3D9.h"
#include "quelt3d/shaders/VuldFormat.h"

#include <algorithm>

namespace quelt3d::Context3D {

namespace {

// Internal constants follow the program's constants; the position offset follows them.
constexpr std::uint32_t internalConstantRegisters = 4;

bool translateStage(shaders::ShaderBuilderD3D9& builder, std::uint8_t type, const std::uint8_t* bytes,
    std::int32_t length, shaders::ProgramUsage& usage, int& code)
{
    if (!builder.translate(type, bytes, std::size_t(std::max(length, 0)), usage)) {
        code = shaders::vuldErrors::translationFailed;
        return false;
    }
    shaders::VuldError error;
    if (!builder.checkLimits(error, type == shaders::vertexProgram)) {
        code = error.code;
        return false;
    }
    return true;
}

}

void ProgramD3D9::detach()
{
    shader_.reset();
    device_ = nullptr;
    Program::detach();
}

bool ProgramD3D9::fail(int code)
{
    failureCode_ = code;
    shader_.reset();
    return false;
}

bool ProgramD3D9::upload(const std::uint8_t* vertexProgram, std::int32_t vertexLength,
    const std::uint8_t* fragmentProgram, std::int32_t fragmentLength)
{
    failureCode_ = 0;
    context3d::ProgramUploadCheck check = context3d::CheckProgramUpload(*this, vertexProgram, vertexLength,
        fragmentProgram, fragmentLength, shaders::highestVersion);
    if (check.code)
        return fail(check.code);
    if (!device_)
        return fail(shaders::vuldErrors::translationFailed);
    shaders::ShaderBuilderD3D9 builder(false, false);
    builder.setDevice(*device_);
    int code = 0;
    if (!translateStage(builder, shaders::vertexProgram, vertexProgram, vertexLength, check.vertex, code)
        || !translateStage(builder, shaders::fragmentProgram, fragmentProgram, fragmentLength, check.fragment, code))
        return fail(code);
    std::unique_ptr<shaders::IShader> made = builder.takeShader();
    if (!made)
        return fail(shaders::vuldErrors::translationFailed);
    shader_ = std::move(made);
    halfPixelRegister_ = shaders::limitsFor(check.vertex.version, shaders::highestVersion).vertexConstants
        + internalConstantRegisters;
    return true;
}

}
