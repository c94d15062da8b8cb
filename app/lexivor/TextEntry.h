// One line of a text dictionary as a key and its unescaped value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rostek_private {

struct TextEntry {
    std::string key;
    std::u16string value;
};

// The entry is the text between the first two unescaped double quotes (to the line's end without a closing one,
// the whole line without any); nothing when it begins with "$" but not "$$$".
std::optional<TextEntry> ParseEntryLine(std::u16string_view line);

}
