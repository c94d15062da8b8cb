// Text arguments of the drawing modules: UTF-8 texts, sizes and font names with the toolkit's defaults.
#pragma once

#include "kernel/Tessivar.h"

#include <cstddef>
#include <string>

namespace qellua::vellam {

// The whole text, embedded zeros included.
std::u16string ToUTF16(const char* text, size_t length);
// The size at index; absent or nil: the toolkit's default text size.
float ReadTextSize(lua_State* L, int index);
// The font name at index; absent or nil: the toolkit's default font name.
std::u16string ReadFontName(lua_State* L, int index);
std::u16string DefaultFontName();

}
