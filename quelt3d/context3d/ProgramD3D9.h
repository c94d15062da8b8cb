// The Direct3D 9 program: both Vuld stages checked, translated and created as device shaders.
#pragma once

#include "quelt3d/context3d/ProgramTranslation.h"

#include "platform/d3d9/D3D9.h"

namespace quelt3d::Context3D {

class ProgramD3D9 final : public TranslatedProgram {
public:
    ProgramD3D9(RenderStage& stage, IDirect3DDevice9* device) : TranslatedProgram(stage), device_(device) {}

    void detach() override;
    // Validates and links the pair, translates both (shader model 2.x, attributes keep their numbers), checks
    // the translation limits and creates the shaders. On failure `failureCode` tells the first code met: the
    // validation's, a limit's (3715 to 3721), else 3613.
    bool upload(const std::uint8_t* vertexProgram, std::int32_t vertexLength, const std::uint8_t* fragmentProgram,
        std::int32_t fragmentLength) override;

private:
    IDirect3DDevice9* device_;
};

}
