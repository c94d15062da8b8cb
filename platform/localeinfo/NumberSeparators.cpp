// Number separators through newlocale and nl_langinfo_l.
#include "platform/localeinfo/NumberSeparators.h"

#include "platform/environment/Environment.h"
#include "platform/unicode/Utf16.h"

#include <langinfo.h>
#include <locale.h>

namespace platform {

namespace {

// Picks the locale name from the environment, loads its numeric part as a separate locale object
// and reads both separators from it, replacing unusable ones. An empty variable counts as unset:
// LC_ALL="" with LANG="de_DE.UTF-8" goes on to LANG.
std::string chosenLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        std::string name = environmentVariable(variable).value_or("");
        if (!name.empty())
            return name;
    }
    return "C";
}

// The text when it is UTF-8 of one to four characters, else the fallback.
std::string separatorOr(const char* text, const char* fallback)
{
    const std::string given = text ? text : "";
    const std::u16string characters = utf8ToUtf16(given);
    const bool usable = !given.empty() && characters.size() <= 4 && utf16ToUtf8(characters) == given;
    return usable ? given : fallback;
}

}

NumberSeparators userNumberSeparators()
{
    // Only the numeric category is asked for; a name the system has no locale for gives 0.
    const locale_t chosen = newlocale(LC_NUMERIC_MASK, chosenLocaleName().c_str(), locale_t(0));
    if (chosen == locale_t(0))
        return {",", "."};
    // separatorOr returns copies, so nothing points into the locale once it is freed.
    NumberSeparators separators{separatorOr(nl_langinfo_l(THOUSEP, chosen), ","),
                                separatorOr(nl_langinfo_l(RADIXCHAR, chosen), ".")};
    freelocale(chosen);
    return separators;
}

}
