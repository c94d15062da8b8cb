// Regular expressions (Perl syntax, ECMAScript formats) on byte strings, with errors returned as text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qellua {

struct ByteMatch {
    size_t position = 0;  // from the start of the searched text
    size_t length = 0;
};

// Each returns false with the engine's message in error when the pattern does not compile or the search is too
// complex to finish. found stays empty when nothing matched.
bool SearchBytes(std::string_view text, std::string_view pattern, std::optional<ByteMatch>& found, std::string& error);
// Every match replaced (only the first unless all); the text between matches copied.
bool ReplaceBytes(std::string_view text, std::string_view pattern, std::string_view format, bool all,
                  std::string& output, std::string& error);

// Leading and trailing white space ("\s" in the C locale) removed.
std::string_view TrimBytes(std::string_view text);

}
