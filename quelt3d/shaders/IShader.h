// A translated shader program as the render stage holds it: both stages' device objects behind one interface.
#pragma once

#include <cstdint>

namespace quelt3d::shaders {

class IShader {
public:
    virtual ~IShader() = default;

    // Sets `count` vectors of four floats from register `first` of the program type's constants; true when the
    // values were taken (a shader may leave constants to its render stage).
    virtual bool setConstants(std::uint8_t programType, std::uint32_t first, const float* values, std::uint32_t count) = 0;
    // Makes the shader current on its device; true when both stages were set.
    virtual bool bind() = 0;
    virtual void unbind() = 0;
};

}
