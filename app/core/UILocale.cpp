// Choosing the interface language from the environment and the program's dictionaries.
#include "app/core/UILocale.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace pelisca {

namespace {

// Takes the user's language from the environment and looks for a folder under Resources whose name
// begins with it and which holds a dictionary. This English name is the answer whenever that
// search yields nothing.
const char* const english = "en_US";

// A variable set to empty text is passed over like an unset one.
const char* FirstSet(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return nullptr;
}

}

std::string UserLanguage()
{
    const char* value = FirstSet({"LC_ALL", "LC_MESSAGES", "LANG"});
    std::string language = value ? value : "";
    // "de_DE.UTF-8" becomes "de_DE"; a value with neither mark stays whole.
    language = language.substr(0, language.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX")
        return english;
    return language;
}

std::string ChooseUILocale(const std::filesystem::path& appFolder, const std::string& language)
{
    const std::string base = english;
    // Comparing only the shorter length lets "en" pass as English, while "en_GB" goes on to the
    // search.
    const size_t shorter = std::min(language.size(), base.size());
    if (language.empty() || language.compare(0, shorter, base, 0, shorter) == 0)
        return english;
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(appFolder / "Resources", error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_directory(error))
            names.push_back(entry->path().filename().string());
    }
    // Directory order is unspecified; sorted, "de" meets "de_AT" before "de_DE" on each run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name.compare(0, language.size(), language) != 0)
            continue;
        if (std::filesystem::is_regular_file(appFolder / "Resources" / name / "lexivor" / "tavrel_dictionary.dat", error))
            return name;
    }
    return english;
}

}
