// Program declarations filled from register usage.
#include "quelt3d/shaders/ProgramDeclarations.h"

#include "quelt3d/shaders/VuldFormat.h"

namespace quelt3d::shaders {

// Turns the register usage gathered for each stage into the declarations a program resource
// carries. FillProgramDeclarations runs FillDeclarations once per stage, and the old contents are
// cleared first, so nothing from an earlier program stays behind.
void FillDeclarations(const ProgramUsage& usage, Context3D::ProgramDeclarations& declarations)
{
    declarations = {};
    static_assert(Context3D::ProgramDeclarations::samplers == ProgramUsage::samplers);
    static_assert(Context3D::ProgramDeclarations::streams == ProgramUsage::attributes);
    for (int s = 0; s < ProgramUsage::samplers; ++s) {
        const std::uint8_t* operand = usage.samplerDeclarations[s];
        // Only a slot whose type byte marks a sampler counts as declared; its eight operand bytes
        // then become the sampler word.
        declarations.samplerDeclared[s] = operand[4] == samplerRegister;
        declarations.samplerWord[s] = declarations.samplerDeclared[s] ? readU64(operand) : 0;
    }
    for (int a = 0; a < ProgramUsage::attributes; ++a)
        declarations.streamRead[a] = usage.attributesRead[a] != 0;
}

void FillProgramDeclarations(Context3D::Program& program, const ProgramUsage& vertex, const ProgramUsage& fragment)
{
    FillDeclarations(vertex, program.vertex);
    FillDeclarations(fragment, program.fragment);
}

}
