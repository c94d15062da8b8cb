// Lexical rules of Vuld assembly text shared by the assembler and the instruction spans.
#pragma once

#include <string_view>

namespace quelt3d::shaders::text {

inline bool isLineSeparator(char c) { return c == '\t' || c == '\n' || c == ' ' || c == ';'; }
inline bool isTokenSeparator(char c) { return isLineSeparator(c) || c == ','; }

// Skips separators and "//" comments from `position`; returns where the next instruction starts.
std::size_t skipToInstruction(std::string_view text, std::size_t position);
// Length of the instruction starting at `position`: up to a line feed, "//" or the end.
std::size_t instructionLength(std::string_view text, std::size_t position);

}
