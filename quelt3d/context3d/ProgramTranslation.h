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

// A program of a stage over the software device: the shader its last upload made.
class TranslatedProgram : public Program {
public:
    using Program::Program;

    void detach() override
    {
        shader_.reset();
        Program::detach();
    }

    shaders::IShader* shader() const { return shader_.get(); }
    // The vertex constant register the translated vertex shader reads the half-pixel correction from.
    std::uint32_t halfPixelRegister() const { return halfPixelRegister_; }

protected:
    // Takes what an upload made; false when it failed, with its code kept as the failure code.
    bool take(ProgramTranslation translation)
    {
        failureCode_ = translation.code;
        shader_ = std::move(translation.shader);
        if (shader_)
            halfPixelRegister_ = translation.halfPixelRegister;
        return shader_ != nullptr;
    }

private:
    std::unique_ptr<shaders::IShader> shader_;
    std::uint32_t halfPixelRegister_ = 0;
};

}
