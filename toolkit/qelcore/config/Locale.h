// The application's user interface language.
#pragma once

#include <string>

namespace qelcore {

class Locale {
public:
    // Sets the language code (such as "en_US"); an empty code takes the environment's.
    static void Initialize(const std::u16string& code);
    // The language code; the environment's (LC_ALL, LC_MESSAGES, LANG) until Initialize, "en_US" without one.
    static std::u16string ApplicationLangauge();
};

}
