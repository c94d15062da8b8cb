// The written form of dictionary values and default texts turned into the shown text.
#pragma once

#include <string>
#include <string_view>

namespace rostek_private {

// First backslash and caret escapes, then "#{name}" and "#{U+hhhh}" characters.
std::u16string UnescapeText(std::u16string_view text);

}
