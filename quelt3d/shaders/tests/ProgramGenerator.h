// A seeded generator of valid Vuld programs and of inputs for them.
#pragma once

#include "quelt3d/shaders/tests/VuldInterpreter.h"

#include <cstdint>
#include <random>
#include <vector>

namespace quelt3d::shaders::testing {

// Inputs hold values in [-4, 4]; attribute 7 and constant 127 hold whole numbers in [0, 20], the
// only registers (with temporaries copied from attribute 7) that index constants, with offsets that
// keep every index within the constants.
class ProgramGenerator {
public:
    explicit ProgramGenerator(std::uint32_t seed) : random_(seed) {}

    // A program of `programType` with up to `maxInstructions` instructions, using temporaries below
    // `temporaries` (at most 8), that passes validation.
    std::vector<std::uint8_t> program(std::uint8_t programType, int maxInstructions, int temporaries = 8);
    void inputs(VuldMachine& machine);

private:
    std::mt19937 random_;
};

}
