// Shader assembly assembled into tokens by MojoShader, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace d3d9sw::testing {

// The tokens of `source`; empty, with the assembler's messages in `errors`, when it does not assemble.
std::vector<std::uint32_t> assemble(const std::string& source, std::string* errors = nullptr);

}
