// The program upload shared by the render stages.
#include "quelt3d/context3d/ProgramTranslation.h"

#include "quelt3d/context3d/ProgramUploadCheck.h"
#include "quelt3d/shaders/VuldFormat.h"

#include <algorithm>

namespace quelt3d::Context3D {

namespace {

// Internal constants follow the program's constants; the position offset follows them.
constexpr std::uint32_t internalConstantRegisters = 4;

// Makes one shader from two program byte arrays in a fixed order: validate the pair, attach the
// builder, translate the vertex and then the fragment stage, take the shader. Validation comes
// first because the usages it fills in are passed on to translation. The first step to fail ends
// the upload with its code and no shader.
bool translateStage(shaders::ShaderBuilderD3D9& builder, std::uint8_t type, const std::uint8_t* bytes,
    std::int32_t length, shaders::ProgramUsage& usage, int& code)
{
    // A negative length becomes 0 before the cast, which would otherwise turn it into a huge size.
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

ProgramTranslation failed(int code) { return {nullptr, code, 0}; }

}

ProgramTranslation TranslateProgram(Program& program, const std::function<bool(shaders::ShaderBuilderD3D9&)>& attach,
    const std::uint8_t* vertexProgram, std::int32_t vertexLength, const std::uint8_t* fragmentProgram,
    std::int32_t fragmentLength)
{
    context3d::ProgramUploadCheck check = context3d::CheckProgramUpload(program, vertexProgram, vertexLength,
        fragmentProgram, fragmentLength, shaders::highestVersion);
    if (check.code)
        return failed(check.code);
    shaders::ShaderBuilderD3D9 builder(false, false);
    if (!attach(builder))
        return failed(shaders::vuldErrors::translationFailed);
    int code = 0;
    // The short circuit keeps the vertex stage's code when that stage fails, as the fragment stage
    // is then not tried.
    if (!translateStage(builder, shaders::vertexProgram, vertexProgram, vertexLength, check.vertex, code)
        || !translateStage(builder, shaders::fragmentProgram, fragmentProgram, fragmentLength, check.fragment, code))
        return failed(code);
    std::unique_ptr<shaders::IShader> shader = builder.takeShader();
    if (!shader)
        return failed(shaders::vuldErrors::translationFailed);
    // The register just past the internal constants: a limit of 128 would put those at 128 to 131
    // and this at 132.
    return {std::move(shader), 0,
        shaders::limitsFor(check.vertex.version, shaders::highestVersion).vertexConstants + internalConstantRegisters};
}

}
