// Raising the framework's error through the installed error manager.
#include "toolkit/qelcore/config/Error.h"

#include "toolkit/qelcore/config/ErrorManager.h"
#include "toolkit/qelcore/utility/Strings.h"

namespace qelcore::config {

// Carries a framework error as an exception and passes requests to raise one to the installed
// ErrorManager, whose base version builds the localised text and throws Error. The base class is
// initialised first, so what() gets its UTF-8 copy before the UTF-16 text is moved into text_.
Error::Error(int32_t level, std::string key, int32_t major, int32_t minor, bool show, std::u16string text)
    : std::runtime_error(utility::UTF16to8(text)),
      level_(level), key_(std::move(key)), major_(major), minor_(minor), show_(show), text_(std::move(text))
{
}

void ThrowError(int32_t level, const std::string& key, int32_t major, int32_t minor, bool show,
                const ReplacementValue& r0, const ReplacementValue& r1, const ReplacementValue& r2,
                const ReplacementValue& r3)
{
    std::vector<std::u16string> replacements;
    for (const ReplacementValue* r : {&r0, &r1, &r2, &r3}) {
        // Stops at the first value not given, so list positions match the marker numbers: with r0
        // and r2 set but not r1, only r0 is passed.
        if (r->empty)
            break;
        replacements.push_back(r->value);
    }
    ErrorManager::Get()->ThrowError(level, key, major, minor, show, replacements);
}

}
