// Instruction boundaries in Vuld assembly text.
#include "quelt3d/shaders/AssemblyText.h"

namespace quelt3d::shaders::text {

namespace {

// Finds where the next instruction starts and how long it is, with "//" ending an instruction just
// as a line feed does.
bool commentAt(std::string_view text, std::size_t position)
{
    return text.compare(position, 2, "//") == 0;
}

}

std::size_t skipToInstruction(std::string_view text, std::size_t position)
{
    while (position < text.size()) {
        if (isLineSeparator(text[position])) {
            ++position;
        } else if (commentAt(text, position)) {
            // The line feed itself is left for the next turn, which skips it as a separator.
            const std::size_t lineEnd = text.find('\n', position);
            position = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        } else {
            break;
        }
    }
    return position;
}

std::size_t instructionLength(std::string_view text, std::size_t position)
{
    std::size_t end = position;
    // A ';' or space inside the span does not end it and is counted in the length.
    while (end < text.size() && text[end] != '\n' && !commentAt(text, end))
        ++end;
    return end - position;
}

}
