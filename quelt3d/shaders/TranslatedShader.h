// A shader object the builder translates programs into: the two token streams, and the device objects made of them.
#pragma once

#include "quelt3d/shaders/IShader.h"
#include "quelt3d/shaders/VuldFormat.h"

#include <cstdint>
#include <vector>

namespace quelt3d::shaders {

class TranslatedShader : public IShader {
public:
    // The token stream of a program type (0 vertex, 1 fragment).
    void setTokenStream(std::uint8_t programType, std::vector<std::uint32_t> tokens)
    {
        (programType == vertexProgram ? vertexTokens_ : fragmentTokens_) = std::move(tokens);
    }
    const std::vector<std::uint32_t>& tokenStream(std::uint8_t programType) const
    {
        return programType == vertexProgram ? vertexTokens_ : fragmentTokens_;
    }
    // Creates the device shader of each stream given; false when the device refuses one or none was given.
    virtual bool create() = 0;

protected:
    std::vector<std::uint32_t> vertexTokens_;
    std::vector<std::uint32_t> fragmentTokens_;
};

}
