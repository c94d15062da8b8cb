// Vuld byte code printed as assembly text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelt3d::shaders {

// The program's text, a new[] allocation the caller frees with delete[]; never fails. `rgba` names
// components r g b a instead of x y z w. Header bytes missing from a short input read as 0.
char* Disassemble(const std::uint8_t* bytes, std::size_t length, bool rgba);

}
