// The user's number separators, read without changing the process's own locale.
#pragma once

#include <string>

namespace platform {

struct NumberSeparators {
    std::string thousands;
    std::string decimal;
};

// The separators of the locale the user chose (LC_ALL, else LC_NUMERIC, else LANG), in UTF-8; "," and
// "." where that locale gives none, cannot be loaded or gives more than four characters or text that is not UTF-8.
NumberSeparators userNumberSeparators();

}
