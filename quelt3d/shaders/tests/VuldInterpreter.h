// A reference interpreter of Vuld programs, internal registers included, computing in double precision.
// Square roots, logarithms and powers take the magnitude of their operand, as the target hardware does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace quelt3d::shaders::testing {

using Vec4 = std::array<double, 4>;

struct VuldMachine {
    Vec4 attributes[8] = {};
    Vec4 constants[128] = {};
    Vec4 varyings[8] = {};  // inputs of a fragment program, outputs of a vertex program
    Vec4 temporaries[8] = {};
    Vec4 output = {};
    Vec4 scratch[16] = {};
    Vec4 address = {};
    bool killed = false;
    bool sawNaN = false;  // some instruction wrote a NaN
    double largest = 0;   // the largest magnitude an instruction wrote
    double largestAngle = 0;  // the largest magnitude sin or cos was given
};

// Calls `f` on each component of the input registers: attributes, constants and varyings.
template <class F>
void ForEachInput(VuldMachine& machine, F f)
{
    for (Vec4* file : {machine.attributes, machine.constants, machine.varyings}) {
        const std::size_t count = file == machine.constants ? 128 : 8;
        for (std::size_t r = 0; r < count; ++r)
            for (double& c : file[r])
                f(c);
    }
}

// The texel a sampler operand reads at a coordinate, as the program sees it: raw texels unless the
// sampler's format changes them (dxt1 alpha 1, one- and two-channel formats zero the missing
// channels), and raw when the operand carries the legalised mark.
Vec4 SampleTexture(const std::uint8_t* samplerOperand, const Vec4& coordinate);

// Runs the program's instructions over `machine`; false for an instruction the interpreter cannot run.
bool RunVuld(const std::uint8_t* bytes, std::size_t length, VuldMachine& machine);

}
