// Direct3D 9 token streams read back by MojoShader, an independent parser, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelt3d::shaders::testing {

struct ParsedStream {
    bool parsed = false;
    std::string text;    // MojoShader's assembly of the stream, one instruction a line
    std::string errors;
};

ParsedStream ParseWithMojoShader(const std::vector<std::uint32_t>& tokens);

}
