// Encoding a legalised Vuld program as a Direct3D 9 shader token stream.
#pragma once

#include "quelt3d/shaders/ProgramUsage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelt3d::shaders {

// Where the program's registers go: constants from c0, the internal constants at c[constantLimit] on (a vertex
// program's position offset after them), temporaries from r0 (below temporaryLimit), then, right after the
// highest temporary the program uses, a vertex program's output and the scratch temporaries, all below
// targetTemporaries.
struct EncodingLayout {
    std::uint8_t programType = 0;
    bool strict = false;          // shader model 2.0 exactly, else 2.x
    bool compactInputs = false;   // attributes renumbered in order of use
    std::uint32_t constantLimit = 0;
    std::uint32_t temporaryLimit = 0;
    std::uint32_t targetTemporaries = 0x800;
};

constexpr std::uint8_t unusedAttribute = 0xFF;

struct EncodedProgram {
    std::vector<std::uint32_t> tokens;
    std::uint8_t attributeNumbers[ProgramUsage::attributes];  // input register of each attribute, or unusedAttribute
};

// Encodes `bytes`, whose register usage is `usage`. False for what the target cannot express: registers that
// would overlap or leave their ranges, opcodes without a counterpart, indexing other than through the address
// register.
bool EncodeProgramD3D9(const std::uint8_t* bytes, std::size_t length, const ProgramUsage& usage,
    const EncodingLayout& layout, EncodedProgram& encoded);

}
