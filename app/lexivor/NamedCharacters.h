// The character names of "#{name}": line ends, tab, and the HTML 4.01 Latin-1 and special entities.
#pragma once

#include <string_view>

namespace rostek_private {

struct NamedCharacter {
    std::u16string_view name;
    std::u16string_view text;
};

// The first row, in table order, whose name the text begins with; null when none.
const NamedCharacter* MatchNamedCharacter(std::u16string_view text);

}
