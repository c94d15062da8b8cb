// Full Unicode case mapping: one code point may become several ("ß" upper-cased is "SS").
#pragma once

#include <string>
#include <string_view>

namespace qellua {

std::u16string FullUpperCase(std::u16string_view text);
std::u16string FullLowerCase(std::u16string_view text);

}
