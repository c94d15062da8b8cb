// The language code, from Initialize or the environment.
#include "toolkit/qelcore/config/Locale.h"

#include "toolkit/qelcore/utility/Strings.h"

#include "platform/environment/Environment.h"

namespace qelcore {

namespace {

// Keeps one process-wide language code. While it is empty, each query goes back to the
// environment, so the answer can change until a code is set.
std::u16string& chosen()
{
    static std::u16string code;
    return code;
}

// "de_DE.UTF-8@euro" gives "de_DE"; "C" and "POSIX" give nothing.
std::u16string fromEnvironment()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::optional<std::string> value = platform::environmentVariable(name);
        if (!value || value->empty())
            continue;
        // Without a "." or "@" find_first_of gives npos and substr keeps the whole value. A value
        // such as ".UTF-8" leaves an empty code, and the next variable is tried.
        const std::string code = value->substr(0, value->find_first_of(".@"));
        if (code.empty() || code == "C" || code == "POSIX")
            continue;
        return utility::UTF8to16(code);
    }
    return u"en_US";
}

}

void Locale::Initialize(const std::u16string& code) { chosen() = code; }

std::u16string Locale::ApplicationLangauge() { return chosen().empty() ? fromEnvironment() : chosen(); }

}
