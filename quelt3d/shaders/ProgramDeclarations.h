// A program resource's declarations, taken from the register usage of its two stages.
#pragma once

#include "quelt3d/context3d/Resources.h"
#include "quelt3d/shaders/ProgramUsage.h"

namespace quelt3d::shaders {

// The samplers a stage declares (with their operand as the sampler word) and the streams it reads.
void FillDeclarations(const ProgramUsage& usage, Context3D::ProgramDeclarations& declarations);

// Both stages of `program`.
void FillProgramDeclarations(Context3D::Program& program, const ProgramUsage& vertex, const ProgramUsage& fragment);

}
