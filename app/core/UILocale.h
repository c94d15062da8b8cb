// The language of the user interface: the user's language when the program has a dictionary for it.
#pragma once

#include <filesystem>
#include <string>

namespace pelisca {

// The user's language from LC_ALL, else LC_MESSAGES, else LANG, without codeset or modifier ("de_DE.UTF-8@euro"
// is "de_DE"); "C", "POSIX" and nothing are "en_US".
std::string UserLanguage();

// "en_US" for an English user; otherwise the first folder of <appFolder>/Resources, in byte order, whose name
// begins with the language and that holds "lexivor/tavrel_dictionary.dat"; "en_US" when none does.
std::string ChooseUILocale(const std::filesystem::path& appFolder, const std::string& language);

}
