// The builder that turns a program's Vuld stages into a shader object of the render stage's back end.
#pragma once

#include "quelt3d/shaders/IShader.h"
#include "quelt3d/shaders/ProgramUsage.h"
#include "quelt3d/shaders/VuldError.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quelt3d::Context3D {
class RenderStage;
}

namespace quelt3d::shaders {

class IShaderBuilder {
public:
    virtual ~IShaderBuilder() = default;

    // Starts a shader object for the back end of `stage`; false when the builder cannot serve that stage.
    virtual bool setRenderStage(Context3D::RenderStage& stage) = 0;
    // Legalises, encodes and measures one program (type 0 vertex, 1 fragment). `usage` is the program's register
    // usage; it is overwritten with the rewritten program's when legalisation changed the program.
    virtual bool translate(std::uint8_t programType, const std::uint8_t* bytes, std::size_t length,
        ProgramUsage& usage) = 0;
    // Compares the last translation's measure with the target's limits; false with the code of the first excess.
    virtual bool checkLimits(VuldError& error, bool vertex) const = 0;
    // Creates the device objects of the translated programs; null (the object destroyed) when that fails.
    virtual std::unique_ptr<IShader> takeShader() = 0;
};

}
