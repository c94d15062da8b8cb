// Running a decoded program over four lanes.
#include "platform/d3d9/shader/ShaderMachine.h"

namespace d3d9sw {

std::uint32_t runShader(const ShaderProgram& program, const ShaderInputs& inputs, const ShaderConstants& constants,
                        ShaderSampler* sampler, ShaderOutputs& outputs, std::uint32_t activeMask)
{
    return 0;
}

}
