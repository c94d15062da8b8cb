// Vuld assembly text turned into byte code, proved by validation and a trial legalisation.
#pragma once

#include "quelt3d/shaders/VuldError.h"

#include <cstddef>
#include <cstdint>

namespace quelt3d::shaders {

// Assembles `text` as a program of `programType`. Byte code, once made, is handed out as a new[]
// allocation (the caller frees it with delete[]), also when validation or the trial legalisation
// fails; on a text error `bytes` is null and `length` 0.
VuldError Assemble(const char* text, std::uint8_t programType, std::uint8_t*& bytes, std::size_t& length);

// The span of the `instruction`-th (1-based) instruction of `text`; 0 and 0 for none.
void InstructionTextSpan(const char* text, std::int32_t instruction, std::int32_t& position, std::int32_t& length);

}
