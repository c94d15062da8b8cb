// Validation of one Vuld program against the format's rules and the limits of its version.
#pragma once

#include "quelt3d/shaders/VuldError.h"

#include <cstddef>
#include <cstdint>

namespace quelt3d::shaders {

// True when the program is valid; the first broken rule throws its code (int), `record` then
// naming the instruction. `internal` admits the registers and relaxations of rewritten programs.
bool ValidateProgram(const std::uint8_t* bytes, std::size_t length, bool internal, std::uint32_t highest,
    ValidationRecord& record);

}
