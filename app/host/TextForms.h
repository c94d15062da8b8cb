// Text conversions of the General library: XML's reserved characters, and full-width forms to ordinary ones.
#pragma once

#include <string>
#include <string_view>

namespace pelisca {

// "&", "<", ">", '"' and "'" as the entity references "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;".
std::string EncodeReservedCharacters(std::string_view text);

// Full-width ASCII forms (U+FF01 to U+FF5E) to ASCII, the ideographic space (U+3000) to a blank, the
// ideographic comma (U+3001) to "," and full stop (U+3002) to "."; everything else as it is.
std::u16string ConvertFullWidthAndIdeographicCharacters(std::u16string_view text);

}
