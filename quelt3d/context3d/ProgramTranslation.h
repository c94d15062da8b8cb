// A program upload as both render stages run it: the pair checked, each stage translated and held to its limits,
// the shader taken from the builder.
#pragma once

#include "quelt3d/context3d/Resources.h"
#include "quelt3d/shaders/IShader.h"
#include "quelt3d/shaders/ShaderBuilderD3D9.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace quelt3d::Context3D {

struct ProgramTranslation {
    std::unique_ptr<shaders::IShader> shader;  // null when the upload failed
    int code = 0;  // the first code met: the validation's, a limit's (3715 to 3721), else 3613
    std::uint32_t halfPixelRegister = 0;  // the vertex constant the translated vertex shader reads it from
};

// `attach` sets the builder to the stage's device; false fails the upload.
ProgramTranslation TranslateProgram(Program& program, const std::function<bool(shaders::ShaderBuilderD3D9&)>& attach,
    const std::uint8_t* vertexProgram, std::int32_t vertexLength, const std::uint8_t* fragmentProgram,
    std::int32_t fragmentLength);

}
