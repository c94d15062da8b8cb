// Reading and validating vs/ps 2_0 and 2_x token streams into programs.
#include "platform/d3d9/shader/ShaderMachine.h"

namespace d3d9sw {

bool readShader(const std::uint32_t* tokens, std::size_t available, ShaderProgram& program, std::string& error)
{
    error = "shaders are not read yet";
    return false;
}

}
